#pragma once
// Looks at every modal window that opens while it exists, then closes it
// (or answers it as the entry says): each page of a property sheet or wizard
// is made current in turn, as the tabs or Next make it current (the entry
// fills a page first where the page asks for it), and each state is checked
// for texts that do not show whole (shown_text_check.h); a wizard's pages in
// the order Next leads through them. Windows must fit the room given without
// scrolling. It acts from the event loop, so the code under test simply runs
// its dialog modally; the modal scripts of the benches stand aside meanwhile.
#include "dialog_layout/dialog_catalogue.h"
#include "support/ui/modal_script.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace vc::test {

class DialogInspector : public QObject
{
    Q_OBJECT

public:
    // The entry's answers and page filling apply.
    DialogInspector(const QSize& room, const DialogEntry& entry);

    const QStringList& problems() const { return problems_; }
    // The classes of the windows and pages seen, without their namespaces.
    const std::set<std::string>& seen() const { return seen_; }

private:
    void Poll();
    void Inspect(QWidget* window);
    void InspectPages(QWidget& window);
    void CheckPage(const QWidget& window, int index, const QString& caption);
    void Check(const QWidget& window);
    void Seen(const QObject& object);

    ModalScript::StandAside benches_scripts_stand_aside_;
    QSize room_;
    const DialogEntry& entry_;
    QTimer timer_;
    QStringList problems_;
    std::set<std::string> seen_;
    std::vector<QPointer<QWidget>> inspected_;
};

// The class of the object as the program declares it, without namespaces.
std::string ClassNameOf(const QObject& object);
std::string WithoutNamespace(const std::string& name);

} // namespace vc::test
