#pragma once

// The preview window of a task, as a host provides it: the encoder
// component's view of the engine's previewer interface. A host with windows
// installs a factory; tasks with the Preview setting paint their output
// pictures into the previewers it makes (see engine/hooks/previewer.h for
// the threads involved).

#include "engine/hooks/previewer.h"

namespace encoder {

using engine::TPreviewer;
using engine::TPreviewerFactory;
using engine::SetPreviewerFactory;
using engine::CreatePreviewer;

}  // namespace encoder
