/*
 * Holds the two call globals; taking a request over resets both, so a second takeover reads 0.
 */
#include "runtime/call_state.h"

std::int32_t CallRequest = 0;
std::int32_t CallResponse = 0;

namespace call {

Call takeOverRequest() {
  Call call{CallRequest, kCancelled};
  CallRequest = 0;
  CallResponse = 0;
  return call;
}

void storeResponse(const Call& call) { CallResponse = call.response != 0 ? call.response : kCancelled; }

void clearCallState() {
  CallRequest = 0;
  CallResponse = 0;
}

}  // namespace call
