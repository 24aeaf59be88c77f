/*
 * Qt stacks override cursors, so each begin needs one matching end.
 */
#include "mainwindow/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

void BusyCursor::begin() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyCursor::end() {
    QGuiApplication::restoreOverrideCursor();
}
