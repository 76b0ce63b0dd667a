#include <gtest/gtest.h>

#include "data/file_list.h"
#include "runtime/file_error.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"

namespace {

// Messages name a failing file by its label, whichever layer reads the error.
TEST(FileLabels, TheErrorStateNamesAFailingDataFileByItsLabel) {
  data::installFileLabels();
  for (const data::DataFile* file : data::kDataFiles) {
    zdb::postError(zdb::kAccessDenied, file);
    EXPECT_EQ(runtime::errorFile(), file->label);
    EXPECT_EQ(runtime::errorCode(), zdb::kAccessDenied);
    EXPECT_EQ(runtime::errorText(), "Access Denied");
  }
  zdb::postError(zdb::kOk, &data::zorb);
  EXPECT_EQ(runtime::errorCode(), 0);
  EXPECT_EQ(runtime::errorFile(), "bug_report");  // success keeps the file of the last error
  zdb::setFileLabelResolver(nullptr);
}

TEST(FileLabels, TheRuntimesPostsReachTheEnginesState) {
  runtime::postFileError(zdb::kFileNotFound, "zorb");
  EXPECT_EQ(zdb::lastErrorCode(), zdb::kFileNotFound);
  EXPECT_EQ(zdb::lastErrorFileLabel(), "zorb");
  runtime::postFileError(zdb::kOk);
  EXPECT_EQ(zdb::lastErrorCode(), 0);
}

}  // namespace
