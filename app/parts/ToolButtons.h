/*
 * Makes one flat, auto-raised square tool button of fixed size, with a square icon and an object
 * name, on a given parent.
 */
#pragma once

// The flat square buttons of the work-mode toolbars.

#include <QPixmap>
#include <QToolButton>

namespace app {

// The object name is also the key that ties a control to its language text, so two buttons should
// not share one.
inline QToolButton* makeToolButton(QWidget* parent, const char* name, const QPixmap& icon,
                                   bool checkable, int iconSize, int size) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setFixedSize(size, size);
    return b;
}

} // namespace app
