// The load, display and pop-up events of a browser as short texts, for the
// test clients of the stand-in runtime. Runtime threads record; the test's
// thread reads and waits. The final client counts the references.
#ifndef TESTS_BROWSER_RECORDING_HANDLERS_H_
#define TESTS_BROWSER_RECORDING_HANDLERS_H_

#include <mutex>
#include <string>
#include <vector>

#include "browser/browser_test_support.h"
#include "browser/runtime/cef_client.h"

namespace browser_test {

class RecordingHandlers : public CefLifeSpanHandler,
                          public CefLoadHandler,
                          public CefDisplayHandler {
 public:
  // Pop-ups are refused, as the launcher refuses them.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& target_url,
                     const CefString&, cef_window_open_disposition_t, bool,
                     const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                     CefBrowserSettings&, bool*) override {
    Record("popup " + target_url.ToString());
    return true;
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool is_loading, bool, bool) override {
    Record(std::string("loading ") + (is_loading ? "1" : "0"));
  }
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) override { Record("start"); }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
    Record("end " + std::to_string(status));
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t code,
                   const CefString&, const CefString& url) override {
    Record("error " + std::to_string(code) + " " + url.ToString());
  }
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url) override {
    Record("address " + url.ToString());
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Record("title " + title.ToString());
  }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(events_lock_);
    return events_;
  }
  bool WaitFor(const std::string& event) {
    return PumpUntil([&] { return Contains(Events(), event); });
  }

 protected:
  void Record(const std::string& event) {
    std::lock_guard<std::mutex> hold(events_lock_);
    events_.push_back(event);
  }

 private:
  std::mutex events_lock_;
  std::vector<std::string> events_;
};

}  // namespace browser_test

#endif  // TESTS_BROWSER_RECORDING_HANDLERS_H_
