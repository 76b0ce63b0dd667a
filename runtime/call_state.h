// The global call state through which procedures talk to each other: what a
// caller asks (CallRequest) and how the called procedure ended (CallResponse).
// Every called procedure takes the request over at its start and stores its
// response as the last thing before it returns.
#pragma once

#include <cstdint>

extern std::int32_t CallRequest;
extern std::int32_t CallResponse;

namespace call {

constexpr std::int32_t kNoRequest = 0;
constexpr std::int32_t kInsert = 1;
constexpr std::int32_t kChange = 2;
constexpr std::int32_t kDelete = 3;
constexpr std::int32_t kSelect = 4;

constexpr std::int32_t kCompleted = 1;
constexpr std::int32_t kCancelled = 2;

// A called procedure's own request and response.
struct Call {
  std::int32_t request;
  std::int32_t response;
};

// Copies CallRequest, clears both globals (so that a procedure called in turn
// starts clean) and starts the response at cancelled.
Call takeOverRequest();

// Stores the response into CallResponse; a response of 0 is stored as
// cancelled, so a caller never reads 0.
void storeResponse(const Call& call);

// Start-up: both globals 0.
void clearCallState();

}  // namespace call
