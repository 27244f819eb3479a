/*
 * Rebuilds a caller's box as a row of bordered icon buttons with a gradient save button at the far
 * end, reading colours and scale afresh on each call and keeping no state between calls.
 */
#include "modules/editor/views/editor_tool_bar.h"

#include "components/button/border_gradient_button.h"
#include "components/button/border_icon_button.h"
#include "components/common/widget_place_log.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

void EditorToolBar::fill(Gtk::Box& bar, const std::vector<EditorTool>& tools, const char* saveName,
                         std::function<void()> onSave, Size size) {
  const bool page = size == Size::page;
  // Deleting a child also takes it out of the box. get_children() returns its own list, so the
  // loop is not disturbed, but pointers to widgets of an earlier fill dangle from here on.
  for (Gtk::Widget* child : bar.get_children()) delete child;
  const Color border = ZQColors::getColor("editFunctionBorder");
  bar.set_spacing(scaledPxTruncated(8));
  bar.set_margin_start(scaledPxTruncated(20));
  bar.set_margin_end(scaledPxTruncated(20));
  bar.set_margin_bottom(scaledPxTruncated(18));
  for (const EditorTool& tool : tools) {
    auto* button = Gtk::make_managed<BorderIconButton>(BorderIconButton::Options{
        .radius = (page ? 14 : 13) * scaleFactor,
        .icon = ZQImageLoader::getImage(tool.icon, border, ImageFormat::svg, scaledPxTruncated(15), scaledPxTruncated(15)),
        .borderColor = border,
        .onTap = tool.action,
    });
    button->set_name(tool.name);
    WidgetPlaceLog::follow(*button, std::string("day editor tool ") + tool.name);
    bar.pack_start(*button, Gtk::PACK_SHRINK);
  }
  TextStyle saveStyle = ZQTextStyles::textImportantNormal_White16();
  // The font size stays unscaled here, unlike the button's radius, width and height, which are
  // multiplied by scaleFactor.
  saveStyle.fontSize = page ? 14 : 13;
  saveStyle.height = 1.4;
  auto* save = Gtk::make_managed<BorderGradientButton>(BorderGradientButton::Options{
      .text = LanguageService::tr("save"),
      .textStyle = saveStyle,
      .width = 62 * scaleFactor,
      .height = (page ? 28 : 26) * scaleFactor,
      .shadows = {BoxShadow{ZQColors::getColor("primary").withOpacity(0.4), 0, 2, 4, 0}},
      .borderColor = border,
      .onTap = std::move(onSave),
  });
  save->set_name(saveName);
  // Packed from the end, so it keeps to the far edge whatever the number of tools.
  bar.pack_end(*save, Gtk::PACK_SHRINK);
  bar.show_all();
}

}  // namespace moravin
