#pragma once
// What every menu of the program shows whatever the desktop style: images of
// the menu's own size beside the texts, disabled items that never take the
// highlight, the default item in bold, and accelerators right-aligned in one
// column after the TAB of the item texts. Everything else (ticks, bullets,
// greyed images, colours) is drawn by the application style underneath.
#include <QProxyStyle>
#include <QSize>

class OwMenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    OwMenuStyle();

    // The size of item images until a toolbar strip brings larger ones.
    static QSize DefaultIconSize() { return {16, 15}; }

    void SetIconSize(QSize size) { icon_size_ = size; }
    QSize IconSize() const { return icon_size_; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* return_data) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    QSize icon_size_ = DefaultIconSize();
};
