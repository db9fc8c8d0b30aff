/*
 * Builds a plain pane for an area, with one centred label whose text is also the pane's object
 * name.
 */
#include "ui/shell/frame_parts/area_pane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vc::shell {

namespace {

QString AreaName(AreaType area)
{
    switch (area) {
    case AreaType::Documents:
        return QStringLiteral("Documents");
    case AreaType::Messages:
        return QStringLiteral("Messages");
    case AreaType::Backup:
        return QStringLiteral("Backup Jobs");
    case AreaType::Users:
        return QStringLiteral("Users");
    }
    // An area value without a case above gets an empty name.
    return {};
}

} // namespace

// The caller owns the pane; layout and label are its children and are deleted with it.
std::unique_ptr<AreaPane> MakePlaceholderAreaPane(AreaType area)
{
    auto pane = std::make_unique<AreaPane>();
    pane->setObjectName(AreaName(area));
    auto* layout = new QVBoxLayout(pane.get());
    auto* label = new QLabel(AreaName(area), pane.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return pane;
}

} // namespace vc::shell
