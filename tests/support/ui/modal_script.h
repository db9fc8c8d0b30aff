#pragma once
// Answers the next modal windows in the order they open: each Expect begins
// the answer to one window (optionally checking its title), followed by what
// to do in it - press a button by its text, tick a box, type into a field, or
// run any code (which may open further modal windows in turn). A modal window
// beyond the script fails the test and is closed; answers left unused when the
// script goes fail it too.
//
// The script watches while it exists; it acts from the event loop, so the
// code under test simply calls DoModal or exec.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace vc::test {

class ModalScript : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QWidget* modal)>;

    ModalScript();
    ~ModalScript() override;

    ModalScript& Expect(const QString& title = {});
    // Texts compare without their '&' shortcut marks.
    ModalScript& Press(const QString& button_text);
    ModalScript& Tick(const QString& box_text, bool checked = true);
    // The field is named by its objectName; an empty name means the first
    // line edit of the window.
    ModalScript& Type(const QString& field_name, const QString& text);
    ModalScript& Run(Action action);

    int answered() const { return next_; }
    bool finished() const { return next_ == static_cast<int>(steps_.size()); }

    // While one exists, every script leaves the modal windows to whoever
    // made it (a test that answers all windows itself, over benches that
    // carry a script).
    class StandAside
    {
    public:
        StandAside();
        ~StandAside();
        StandAside(const StandAside&) = delete;
        StandAside& operator=(const StandAside&) = delete;
    };

private:
    struct Step
    {
        QString title;
        std::vector<Action> actions;
    };

    void Poll();
    void Answer(QWidget* modal);
    Step& Current();

    QTimer timer_;
    std::vector<Step> steps_;
    int next_ = 0;
    std::vector<QPointer<QWidget>> answered_windows_;
};

} // namespace vc::test
