// Turns the user guide's Markdown source into the PDF that the main window's
// help command opens. Pictures named in the source are looked up relative to
// the program folder, so the guide shows the skin exactly as it was built.
//
//   help-builder SOURCE.md PROGRAM_FOLDER OUTPUT.pdf
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: help-builder SOURCE.md PROGRAM_FOLDER OUTPUT.pdf\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "help-builder: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());
    const QString programFolder = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() + '/';

    QPdfWriter writer(QString::fromLocal8Bit(argv[3]));
    writer.setTitle(QStringLiteral("Talvex Fennimo — User guide"));
    writer.setCreator(QStringLiteral("Talvex Fennimo"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(150);

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(programFolder));
    doc.setDefaultStyleSheet(QStringLiteral(
        "h1 { color: #0e7c99; } h2 { color: #0e7c99; } code { background: #eef2f5; }"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);

    // Pictures too wide for the page are scaled down to its width; a picture
    // that is missing is left out rather than shown as a broken frame.
    const qreal pageWidth = writer.pageLayout().paintRectPixels(writer.resolution()).width();
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Picture> pictures;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures.append({fragment.position(), fragment.length(),
                                 fragment.charFormat().toImageFormat()});
        }
    }
    for (Picture& p : pictures) {
        const QString path = programFolder + p.format.name();
        QImage picture(path);
        if (picture.isNull()) {
            std::fprintf(stderr, "help-builder: picture %s is missing\n", qPrintable(path));
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(p.format.name()), picture);
        const qreal width = std::min<qreal>(picture.width() * 1.2, pageWidth);
        p.format.setWidth(width);
        p.format.setHeight(picture.height() * width / picture.width());
        QTextCursor cursor(&doc);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.format);
    }

    doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    doc.print(&writer);
    return 0;
}
