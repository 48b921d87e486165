#pragma once

// Qt's own texts (the Yes and No of a question, the file dialog) in the
// language the user chose: the Qt catalogue that matches the program's
// language file is installed in place of the one before.

#include <QString>
#include <string>

namespace app {

// The Qt locale of a language file of the program by its name ("gb.ini" is
// Chinese, "jp.ini" Japanese); empty for English and unknown files.
QString QtLocaleOfLanguageFile(const std::string& ALanguageFile);

// Installs Qt's catalogue for ALanguageFile's language, removing the one
// installed before; false when Qt has no catalogue for it (English needs none).
bool LoadQtTranslation(const std::string& ALanguageFile);

}  // namespace app
