#pragma once
// The dialog classes the program's source declares: every class derived,
// directly or through other classes or aliases of the source, from one of
// the window classes a dialog is made of (QDialog, QWizard, QWizardPage,
// QMessageBox, QFileDialog, Dialog, PropertySheet, PropertyPage), less those
// that only serve as bases of others. Read from the declarations' text, so a
// dialog added later is found without being listed anywhere.
#include <QString>

#include <set>
#include <string>

namespace vc::test {

std::set<std::string> DialogClassesInSource(const QString& source_folder);

} // namespace vc::test
