#pragma once

#include <QString>
#include <exception>

#include "app/dialogs/design_geometry.h"
#include "app/program/application.h"
#include "platform/exceptions.h"

namespace app {

// Creates a control of a dialog at a design rectangle of its parent. The
// parent takes ownership at once and deletes the control with itself.
template <typename Control>
Control* MakeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  PlaceAt(control, left, top, width, height);
  return control;
}

// The same for a control with a design caption (labels, buttons, check boxes,
// edit boxes); the caption is UTF-8.
template <typename Control>
Control* MakeCaptioned(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                       int height) {
  Control* control = MakeControl<Control>(parent, name, left, top, width, height);
  control->setText(QString::fromUtf8(caption));
  return control;
}

// Binds a handler to a signal of a control of `owner`.
template <typename Sender, typename Signal, typename Handler>
void BindHandler(Sender* sender, Signal signal, QObject* owner, Handler handler) {
  QObject::connect(sender, signal, owner, [handler] { RunReportingErrors(handler); });
}

}  // namespace app
