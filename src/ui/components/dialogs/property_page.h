#pragma once
// One page of a property sheet. A page is designed at a fixed size (its size
// when the sheet takes it); the sheet makes its page area fit the largest
// design. OnInitDialog runs the first time the page is shown, when the sheet
// has already given it its place.
#include <QWidget>

class PropertyPage : public QWidget
{
    Q_OBJECT

public:
    PropertyPage(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    QSize DesignedSize() const { return designed_size_; }
    void KeepDesignedSize() { designed_size_ = size(); }
    QSize sizeHint() const override { return designed_size_; }
    bool initialised() const { return initialised_; }

protected:
    virtual void OnInitDialog() {}

    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
    QSize designed_size_;
    bool initialised_ = false;
};
