// The hue and saturation field of a colour dialog, which Qt draws into an
// image of the field's size without checking that the image could be made.
// GUI thread only.
#pragma once

class QColorDialog;

namespace vorn::uihost {

/// Keeps the colour field of `dialog` from being drawn at no size. Qt draws
/// the field again on each resize, writing the image's lines unchecked:
/// squeezed narrower than its frame (a dialog fixed smaller than its layout
/// needs), it wrote them through null. Such a resize is not delivered to the
/// field, which keeps what it drew last, clipped, until it has room again.
void guardColourField(QColorDialog* dialog);

}  // namespace vorn::uihost
