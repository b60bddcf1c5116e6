#include "capture_field.h"

namespace pinnet {

// The field arrives with the panel's working parts; until then the place stays empty.
CaptureField::CaptureField(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
}

} // namespace pinnet
