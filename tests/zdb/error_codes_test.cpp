/*
 * Checks the texts looked up for error codes, including the fallback for an unknown one, and the
 * path of a failed internal check from exception to installed handler.
 */
#include <gtest/gtest.h>

#include "zdb/error_codes.h"
#include "zdb/internal_error.h"

namespace {

TEST(ErrorCodes, TextsOfTheCodesTheSystemUses) {
  EXPECT_EQ(zdb::errorText(zdb::kAccessDenied), "Access Denied");
  EXPECT_EQ(zdb::errorText(zdb::kLogoutAlreadyActive), "LOGOUT Already Active");
  EXPECT_EQ(zdb::errorText(zdb::kDiskFull), "Disk Full");
  EXPECT_EQ(zdb::errorText(zdb::kRecordChangedByAnotherStation), "Record Changed By Another Station");
  EXPECT_EQ(zdb::errorText(12345), "Unknown Error Posted");
}

TEST(InternalError, ReportsThroughTheInstalledHandler) {
  std::string title, message;
  zdb::setRuntimeErrorHandler([&](const std::string& t, const std::string& m) { title = t; message = m; });
  try {
    zdb::failCheck(1462);
  } catch (const zdb::InternalError& e) {
    EXPECT_EQ(e.check(), 1462);
    zdb::reportRuntimeError(e.what());
  }
  EXPECT_EQ(title, "Runtime error");
  EXPECT_EQ(message, "Internal error : zdbbt line 1462");
  // The handler refers to this test's local strings, so it must be removed before they go out of
  // scope.
  zdb::setRuntimeErrorHandler(nullptr);
}

}  // namespace
