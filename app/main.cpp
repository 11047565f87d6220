#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kq"));
    QApplication::setApplicationVersion(QStringLiteral("2.5"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KQ12-CAM Viewer"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("virtual-camera"),
                      QStringLiteral("List the built-in virtual microscope camera.")});
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("Mirror diagnostics to stderr.")});
    parser.process(app);
    return 0;
}
