// receive_bench: receives URLs in parallel over one libcurl multi handle
// with the download engine's read size, and drops the bytes: no file, no
// digest, no record. Under Wine it shows what receiving alone costs there,
// the floor under the engine's time on the same set.
//
//   receive_bench URL...
//
// Prints "seconds=S bytes=B" and exits 0 when every transfer ended well.
#include <windows.h>

#include <curl/curl.h>

#include <cstdio>
#include <vector>

#include "base/time/clock.h"

namespace {

// The engine's read size (see update/download/transfer_scheduler.cc).
const long kReadSize = 500000;

size_t Drop(char*, size_t size, size_t count, void* user) {
  *static_cast<long long*>(user) += static_cast<long long>(size * count);
  return size * count;
}

double Now() { return static_cast<double>(base::Clock::Machine()->NowMicroseconds()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: receive_bench URL...\n");
    return 2;
  }
  curl_global_init(CURL_GLOBAL_ALL);
  CURLM* multi = curl_multi_init();
  long long bytes = 0;
  std::vector<CURL*> handles;
  const double start = Now();
  for (int i = 1; i < argc; ++i) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, argv[i]);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Drop);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bytes);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReadSize);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_multi_add_handle(multi, handle);
    handles.push_back(handle);
  }
  int running = 1;
  while (running > 0) {
    curl_multi_perform(multi, &running);
    if (running > 0) curl_multi_wait(multi, nullptr, 0, 1, nullptr);
  }
  const double seconds = Now() - start;
  int failed = 0;
  CURLMsg* message;
  int left = 0;
  while ((message = curl_multi_info_read(multi, &left)) != nullptr) {
    if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) ++failed;
  }
  for (CURL* handle : handles) {
    curl_multi_remove_handle(multi, handle);
    curl_easy_cleanup(handle);
  }
  curl_multi_cleanup(multi);
  printf("seconds=%.3f bytes=%lld failed=%d\n", seconds, bytes, failed);
  return failed == 0 ? 0 : 1;
}
