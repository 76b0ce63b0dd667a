// The call rules every called procedure keeps: the request is taken over and
// cleared, the response never reads 0.
#include "runtime/call_state.h"

#include <gtest/gtest.h>

namespace {

// A procedure called with a request that returns without doing anything.
void doNothing() {
  call::Call call = call::takeOverRequest();
  call.response = 0;  // as a procedure that never set its response
  call::storeResponse(call);
}

// A form that completes its request.
std::int32_t seenRequest = -1;
void completingForm() {
  call::Call call = call::takeOverRequest();
  seenRequest = call.request;
  EXPECT_EQ(CallRequest, 0);
  EXPECT_EQ(CallResponse, 0);
  call.response = call::kCompleted;
  call::storeResponse(call);
}

TEST(CallState, ProcedureThatDoesNothingLeavesCancelledNeverZero) {
  CallRequest = call::kChange;
  CallResponse = 0;
  doNothing();
  EXPECT_EQ(CallResponse, call::kCancelled);
  EXPECT_EQ(CallRequest, 0);
}

TEST(CallState, FormClearsTheRequestSoTheNextCallSeesNone) {
  CallRequest = call::kInsert;
  completingForm();
  EXPECT_EQ(seenRequest, call::kInsert);
  EXPECT_EQ(CallResponse, call::kCompleted);
  EXPECT_EQ(CallRequest, 0);

  completingForm();  // called without setting a request
  EXPECT_EQ(seenRequest, call::kNoRequest);
}

TEST(CallState, TakingOverStartsTheResponseAtCancelled) {
  CallRequest = call::kSelect;
  CallResponse = call::kCompleted;  // left by an earlier call
  call::Call call = call::takeOverRequest();
  EXPECT_EQ(call.request, call::kSelect);
  EXPECT_EQ(call.response, call::kCancelled);
  EXPECT_EQ(CallResponse, 0);
}

}  // namespace
