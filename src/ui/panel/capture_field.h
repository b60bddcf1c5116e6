#pragma once

// The quick-capture line below the panel's sections: type a thought, Return sends it to the
// inbox.

#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class CaptureField : public QWidget
{
    Q_OBJECT
public:
    CaptureField(PanelContext &context, QWidget *parent = nullptr);

private:
    PanelContext &m_context;
};

} // namespace pinnet
