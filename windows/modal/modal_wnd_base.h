// ModalWndBase: a blocking dialog that can run on a thread of its own
// (AsyncModalRunner), so that thread 0 keeps running while it is open.
#ifndef WINDOWS_MODAL_MODAL_WND_BASE_H_
#define WINDOWS_MODAL_MODAL_WND_BASE_H_

class ModalWndBase {
 public:
  virtual ~ModalWndBase() = default;
  // Shows the dialog and returns when it has closed. Runs on the runner's
  // thread.
  virtual void SyncShowModal() = 0;
};

#endif  // WINDOWS_MODAL_MODAL_WND_BASE_H_
