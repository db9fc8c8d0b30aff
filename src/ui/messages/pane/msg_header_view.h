#pragma once
// The header of the shown message above its body: "From:", "To:" and
// "Subject:" with read-only fields, and the attachment button, shown only
// for a message with attachments (its picture tells whether the content is
// on this computer). Attachments are not opened in this version: the button
// says so.
//
// The fields follow the width from 200 pixels up: the button keeps its size
// at the right edge, the subject spans the rest, the sender takes a third of
// that and the recipients what is left beside it.
#include <QWidget>

#include <cstdint>

class Prompter;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vc::messages {

class CMsgHeaderView : public QWidget
{
    Q_OBJECT

public:
    // Control ids, as FindControl finds them.
    static constexpr int kIdAttachments = 1415;
    static constexpr int kIdFromLabel = 1229;
    static constexpr int kIdToLabel = 1231;
    static constexpr int kIdSubjectLabel = 1230;
    static constexpr int kIdSender = 1432;
    static constexpr int kIdRecipients = 1446;
    static constexpr int kIdSubject = 1442;
    // The widths below which the fields keep their places.
    static constexpr int kMinimumLayoutWidth = 200;

    explicit CMsgHeaderView(QWidget* parent = nullptr);

    // The attachment button's picture and the bold labels (once).
    void Initialize();
    // Boxes go through the prompter, which outlives the view; without one
    // they are the program's message boxes.
    void SetPrompter(Prompter* prompter) { prompter_ = prompter; }

    void Clear();
    // content_local picks the picture of attachments on this computer.
    void Set(bool show_button, std::int64_t id, const QString& sender, const QString& recipients,
             const QString& subject, bool content_local);
    std::int64_t ShownMessage() const { return id_; }

    QToolButton& AttachmentButton() const { return *attachments_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnAttachments();
    void LayOut();

    Prompter* prompter_ = nullptr;
    bool initialized_ = false;
    std::int64_t id_ = 0;
    QToolButton* attachments_;
    QLabel* from_label_;
    QLabel* to_label_;
    QLabel* subject_label_;
    QLineEdit* sender_;
    QLineEdit* recipients_;
    QLineEdit* subject_;
};

// The attachment button's pictures: 166 for attachments whose content is on
// this computer, 168 for those still at the office.
QPixmap AttachmentPicture(int picture);

} // namespace vc::messages
