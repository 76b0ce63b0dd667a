// What an image control shows: a picture named by its file name (or by the
// name of a picture the program carries), read by the program's picture
// readers (GIF, BMP, JPEG, PCX). Image controls are painted behind the other
// controls of their window, as pictures on the window's background.
#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

namespace runtime {

// An empty pixmap when the name is blank or the file is missing, unreadable
// or damaged: the control then shows nothing, and no message is given.
QPixmap controlPicture(const QString& pictureName);

// Stacks `picture` under every control that is not a picture, and above the
// pictures made before it.
void placeBehindControls(QWidget* picture);

}  // namespace runtime
