#pragma once
// A registered toolbar strip, read and cut into the images of its buttons.
#include "ui/components/menus/menu_resources.h"

#include <QIcon>
#include <QImage>

#include <optional>

class ToolbarStrip
{
public:
    // Empty when no strip has the id or its image cannot be read.
    static std::optional<ToolbarStrip> Load(int id);

    QSize ImageSize() const { return description_->image_size; }
    const std::vector<std::uint32_t>& Buttons() const { return description_->buttons; }
    // The image of the command's button; null when the command has none.
    QIcon ImageOf(std::uint32_t command_id) const;
    // The image at an index of the strip; null past its end.
    QIcon ImageAt(int index) const;

private:
    ToolbarStrip(const ToolbarDescription* description, QImage strip);

    const ToolbarDescription* description_;
    QImage strip_;
};
