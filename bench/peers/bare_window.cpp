// The start-up benchmark's floor: a Qt Widgets program that shows one plain
// window of the program's size and stays idle until it is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  QWidget window;
  window.resize(1180, 760);
  window.setWindowTitle("bare window");
  window.show();
  return QApplication::exec();
}
