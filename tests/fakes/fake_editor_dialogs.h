// Stands in for the screens the event editors open but other screens provide: installed
// for its own lifetime, it counts what was asked of it.
#pragma once

#include "modules/home/pages/editor_event_page.h"

namespace moravin::test {

class FakeEditorDialogs final : public EditorDialogs {
 public:
  FakeEditorDialogs() : previous_(EditorDialogs::get()) { EditorDialogs::install(this); }
  ~FakeEditorDialogs() override {
    if (EditorDialogs::get() == this) EditorDialogs::install(previous_);
  }
  FakeEditorDialogs(const FakeEditorDialogs&) = delete;
  FakeEditorDialogs& operator=(const FakeEditorDialogs&) = delete;

  void showWechatNotifyPage() override { ++wechatPages; }

  int wechatPages = 0;

 private:
  EditorDialogs* previous_;
};

}  // namespace moravin::test
