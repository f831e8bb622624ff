// QtTranslations.h: Qt's own texts (the buttons of the message boxes, the file dialogs) in
// Japanese, as the rest of the window speaks.
#pragma once

namespace karometto {

// LoadQtTranslations() installs Qt's Japanese catalogue (qtbase_ja, from Qt's translations
// folder) into the running application, whatever the system's language. Returns false,
// leaving Qt's English, when the catalogue is not installed. Call it once the QApplication
// exists.
bool LoadQtTranslations();

}  // namespace karometto
