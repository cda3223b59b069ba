#include "mainwindow.h"

#include <QLabel>

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Fusato"));
    setCentralWidget(new QLabel(QStringLiteral("Fusato"), this));
}
