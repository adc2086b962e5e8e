// The hue and saturation field of a colour dialog, which Qt draws into an
// image of the field's size without checking that the image could be made.
// GUI thread only.
#pragma once

class QObject;

namespace vorn::uihost {

/// Keeps the colour field of `object`, a colour dialog or the field itself,
/// from being drawn at no size; any other object is left as it is. Qt draws
/// the field again on each resize, writing the image's lines unchecked:
/// squeezed narrower than its frame (a dialog fixed smaller than its layout
/// needs), it wrote them through null. Such a resize is not delivered to the
/// field, which keeps what it drew last, clipped, until it has room again.
/// Called for each dialog the program makes and for each object handed to
/// it (the dialog of a static getColor, its field among all widgets), so
/// that no field the program can resize goes unguarded; a second call on
/// the same field changes nothing.
void guardColourField(QObject* object);

}  // namespace vorn::uihost
