/*
 * Inspects the windows a dialog entry opens while the entry itself is blocked in a modal loop. A
 * timer looks for the active modal window and queues one inspection for it. That inspection
 * measures the window, walks through its pages, then answers or closes it, so that the entry can
 * go on. Problems collect as lines of text and the classes met as a set of names. A window raised
 * during an inspection is found by the same timer in the inner loop, so inspections can nest.
 */
#include "dialog_layout/dialog_inspector.h"

#include "dialog_layout/shown_text_check.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/property_page.h"
#include "ui/components/dialogs/property_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QWizard>

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vc::test {

namespace {

// Delivers what was posted to the windows, then lets the layouts that this
// asked to update do so, before a window is measured.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void Close(QWidget& window)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->done(QDialog::Rejected);
    else
        window.close();
}

QString PageName(const QWidget& window, int index, const QString& caption)
{
    // Counts pages from 1 for the reader: index 0 captioned "General" in the window "Options"
    // gives "Options" page 1 (General), with title and page in that order.
    return QStringLiteral("\"%1\" page %2 (%3)").arg(window.windowTitle()).arg(index + 1).arg(caption);
}

} // namespace

std::string WithoutNamespace(const std::string& name)
{
    // "vc::test::Bench" gives "Bench"; a name without "::" comes back whole.
    const std::size_t last = name.rfind("::");
    return last == std::string::npos ? name : name.substr(last + 2);
}

std::string ClassNameOf(const QObject& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it has to be released with free. If it
    // fails, the mangled name is used instead.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return WithoutNamespace(status == 0 && demangled ? demangled.get() : mangled);
}

DialogInspector::DialogInspector(const QSize& room, const DialogEntry& entry) : room_(room), entry_(entry)
{
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, &DialogInspector::Poll);
    timer_.start();
}

void DialogInspector::Poll()
{
    // Closed and hidden windows are forgotten, so a window shown again later is inspected again.
    std::erase_if(inspected_,
                  [](const QPointer<QWidget>& window) { return window.isNull() || !window->isVisible(); });
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    if (std::find(inspected_.begin(), inspected_.end(), modal) != inspected_.end())
        return;
    // Recorded before the inspection is queued; otherwise the next tick, 2 ms later, could queue
    // the same window twice.
    inspected_.emplace_back(modal);
    // From the event queue: a page made current may open a window of its
    // own, which this timer then finds in that window's loop.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(modal)] {
            // The window may be destroyed between queueing and this call, which the QPointer shows
            // as null.
            if (window)
                Inspect(window);
        },
        Qt::QueuedConnection);
}

void DialogInspector::Inspect(QWidget* window)
{
    QPointer<QWidget> alive(window);
    Seen(*window);
    // If the work never gets ready, that is noted as a problem and the inspection still goes on,
    // so the window gets closed.
    if (entry_.ready && !WaitUntil(entry_.ready))
        problems_ << QStringLiteral("\"%1\" shows no work in progress").arg(window->windowTitle());
    if (const QString beyond = WindowBeyond(*window, room_); !beyond.isEmpty())
        problems_ << beyond;
    if (const auto* content = window->findChild<QWidget*>(QStringLiteral("scrolledContent"))) {
        // Takes the larger value in each direction: a minimum size of 400 x 300 and a hint of 380
        // x 500 are reported as 400 x 500.
        const QSize needs = content->minimumSize().expandedTo(content->minimumSizeHint());
        problems_ << QStringLiteral("\"%1\" scrolls its content of %2 x %3")
                         .arg(window->windowTitle())
                         .arg(needs.width())
                         .arg(needs.height());
    }
    InspectPages(*window);
    // Going through the pages can end and destroy the window, for example when Next finishes a
    // wizard. Then nothing is left to answer or close.
    if (!alive)
        return;
    const std::string name = ClassNameOf(*window);
    for (const DialogAnswer& answer : entry_.answers) {
        if (answer.class_name == name) {
            // The first answer for this class takes over closing the window. The return keeps this
            // method from touching a window that the answer may have destroyed.
            answer.answer(*window);
            return;
        }
    }
    Close(*alive);
}

void DialogInspector::CheckPage(const QWidget& window, int index, const QString& caption)
{
    Settle();
    const qsizetype before = problems_.size();
    Check(window);
    for (qsizetype line = before; line < problems_.size(); ++line)
        problems_[line] += QStringLiteral(" on ") + PageName(window, index, caption);
}

void DialogInspector::InspectPages(QWidget& window)
{
    Settle();
    if (auto* sheet = qobject_cast<PropertySheet*>(&window); sheet != nullptr && !sheet->IsWizard()) {
        for (int index = 0; index < sheet->GetPageCount(); ++index) {
            PropertyPage* page = sheet->GetPage(index);
            if (sheet->GetActiveIndex() != index) {
                // Filled before the tab changes, while the old page is still current, since a page
                // may refuse to be left until its fields are valid.
                if (entry_.fill_page)
                    entry_.fill_page(*sheet);
                sheet->GetTabControl()->setCurrentIndex(index);
            }
            // Asks the sheet again, because the change of tab may have been refused. The page is
            // then reported and skipped, so the wrong page is not measured under its name.
            if (sheet->GetActiveIndex() != index) {
                problems_ << PageName(window, index, page->caption()) + QStringLiteral(" cannot be shown");
                continue;
            }
            Seen(*page);
            CheckPage(window, index, page->caption());
        }
        return;
    }
    if (auto* sheet = qobject_cast<PropertySheet*>(&window)) {
        // A wizard's pages in the order Next leads through them.
        for (std::set<int> visited; visited.insert(sheet->GetActiveIndex()).second;) {
            PropertyPage* page = sheet->GetActivePage();
            if (page == nullptr)
                break;
            Seen(*page);
            CheckPage(window, sheet->GetActiveIndex(), page->caption());
            if (entry_.fill_page)
                entry_.fill_page(*sheet);
            sheet->PressNext();
            Settle();
        }
        return;
    }
    if (auto* wizard = qobject_cast<QWizard*>(&window)) {
        // The same rule with QWizard's page ids. After the last page currentId no longer changes,
        // so the loop ends.
        for (std::set<int> visited; visited.insert(wizard->currentId()).second;) {
            QWizardPage* page = wizard->currentPage();
            if (page == nullptr)
                break;
            Seen(*page);
            CheckPage(window, wizard->currentId(), page->title());
            if (entry_.fill_page)
                entry_.fill_page(*wizard);
            wizard->next();
            Settle();
        }
        return;
    }
    Check(window);
}

void DialogInspector::Seen(const QObject& object)
{
    // typeid gives the object's actual C++ class, while the meta-object gives the nearest class
    // with Q_OBJECT. For a subclass without that macro both names are recorded.
    seen_.insert(ClassNameOf(object));
    // A bench's subclass shows the program's class.
    seen_.insert(WithoutNamespace(object.metaObject()->className()));
}

void DialogInspector::Check(const QWidget& window)
{
    problems_ << TextsNotShownWhole(window);
}

} // namespace vc::test
