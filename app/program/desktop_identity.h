#pragma once

// The names the desktop knows the program by: its menu entry
// (share/applications/vaskconverter.desktop) and its icon in the icon theme
// (share/icons/hicolor/<size>/apps/vaskconverter.png).

class QGuiApplication;

namespace app {

inline constexpr char kDesktopEntryName[] = "vaskconverter";
inline constexpr char kIconName[] = "vaskconverter";

// Names the application's menu entry (through which Wayland compositors and
// notifications find its icon) and gives every window the theme's icon.
void SetDesktopIdentity(QGuiApplication& AApplication);

}  // namespace app
