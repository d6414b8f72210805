#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto* window = new MainWindow;
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
