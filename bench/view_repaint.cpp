// view_repaint FILE: how long the desktop view takes to repaint a whole
// 1920 x 1080 view of FILE (the renderer's rows for every pixel, copied to
// the window and flushed to the display) at 1/4, 1 and 4 x zoom; the median
// of 30 repaints each, and the fastest (on a busy machine the closer to
// what the code costs). Run it on a display (Xvfb will do): an expose of a
// window only copies what Qt already holds, so timing from outside would
// not see the renderer at all.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/document.h"
#include "app/image_view.h"
#include "app/qt_text.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: view_repaint FILE\n", stderr);
        return 2;
    }
    quill::app::CQuillonaireDoc document;
    if (!quill::succeeded(document.open(quill::app::enginePath(QString::fromLocal8Bit(argv[1])))))
        return 1;
    quill::app::CQuillonaireView view(&document, nullptr);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    for (const auto& [name, zoom] : {std::pair{"1/4", -4}, std::pair{"1", 1}, std::pair{"4", 4}}) {
        view.setZoomFactor(zoom);
        QApplication::processEvents();
        std::vector<double> ms;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer timer;
            timer.start();
            view.viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("zoom %-3s  view %dx%d  repaint %.2f ms (median of 30), fastest %.2f ms\n", name,
                    view.viewport()->width(), view.viewport()->height(), ms[ms.size() / 2], ms.front());
    }
    return 0;
}
