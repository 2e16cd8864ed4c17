#include "Wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TFWait* FWait = nullptr;

namespace {

QPixmap ClockFace()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.drawLine(QPointF(16, 16), QPointF(16, 7));   // minute hand at twelve
    painter.drawLine(QPointF(16, 16), QPointF(22, 19));  // hour hand near four
    return pixmap;
}

} // namespace

TFWait::TFWait(QWidget* owner)
    // A dialog border without system menu or close box: the update ends it, not the user.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(278, 106);
    Image1 = new QLabel(this);
    Image1->setGeometry(122, 34, 33, 37);
    Image1->setPixmap(ClockFace());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
