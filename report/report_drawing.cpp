// Lays the report's page out on A4 and draws it page by page into a PDF.
#include "report/report_drawing.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

namespace kesto::report {
namespace {

constexpr int Dpi = 300;
// A 352-pixel frame comes out 60 mm wide: big enough to see, every pixel kept.
constexpr int PicturePpi = 150;

// A page whose pictures come as data: addresses, which QTextDocument does
// not read on its own.
class ReportDocument : public QTextDocument {
 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    const QString address = name.toString();
    if (type == QTextDocument::ImageResource && address.startsWith(QLatin1String("data:image/"))) {
      const qsizetype comma = address.indexOf(QLatin1Char(','));
      if (comma > 0) {
        QImage picture;
        picture.loadFromData(QByteArray::fromBase64(address.mid(comma + 1).toLatin1()));
        // Laid out at PicturePpi (the layout takes a picture's pixels as
        // 96 a inch), drawn from all its pixels: the PDF holds the whole
        // picture, never a smaller copy.
        picture.setDevicePixelRatio(double(PicturePpi) / 96);
        if (!picture.isNull()) return picture;
      }
    }
    return QTextDocument::loadResource(type, name);
  }
};

}  // namespace

QByteArray DrawReportPdf(const QByteArray& html, QString& error) {
  QByteArray pdf;
  QBuffer out(&pdf);
  out.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&out);
    writer.setResolution(Dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("录像报告 Recording report"));
    writer.setCreator(QStringLiteral("Kesto-Player"));

    const QRect page = writer.pageLayout().paintRectPixels(Dpi);
    const int footer = Dpi / 3;  // a third of an inch below the text for the page number
    ReportDocument document;
    // Laid out in the writer's own pixels, so the fonts' point sizes hold.
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(QSizeF(page.width(), page.height() - footer));
    document.setHtml(QString::fromUtf8(html));
    const int pages = document.pageCount();

    QPainter painter;
    if (!painter.begin(&writer)) {
      error = QStringLiteral("cannot start drawing the PDF");
      return {};
    }
    const QSizeF body = document.pageSize();
    QFont footerFont(QStringLiteral("WenQuanYi Micro Hei"));
    footerFont.setPointSizeF(8);
    for (int number = 0; number < pages; ++number) {
      if (number > 0) writer.newPage();
      painter.save();
      const QRectF shown(0, number * body.height(), body.width(), body.height());
      painter.translate(0, -shown.top());
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = shown;
      painter.setClipRect(shown);
      document.documentLayout()->draw(&painter, context);
      painter.restore();
      painter.setFont(footerFont);
      painter.drawText(QRect(0, page.height() - footer, page.width(), footer), Qt::AlignCenter,
                       QStringLiteral("第 %1 页，共 %2 页 / Page %1 of %2").arg(number + 1).arg(pages));
    }
    painter.end();
  }
  if (pdf.isEmpty()) error = QStringLiteral("the PDF writer wrote nothing");
  return pdf;
}

}  // namespace kesto::report
