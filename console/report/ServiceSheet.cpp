/*
 * Turns the production records of one engine into an A4 PDF. Records fetches them from the store
 * oldest first, and Write lays them out through SheetBuilder in a text document measured at the
 * PDF writer's resolution. It then paints that document page by page into memory and puts the
 * finished bytes on disk in one step. Operations and results that have no message number are
 * printed as stored, so an unknown name still shows. The record order matters: the identification
 * table takes the newest values by walking the list from its end.
 */
#include "console/report/ServiceSheet.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/workshop/EndOfLineFields.h"
#include "console/workshop/TroubleCodeRecord.h"
#include "console/workshop/TroubleCodes.h"
#include "platform/files/SafeFileWriter.h"
#include "platform/production/ProductionStore.h"
#include "platform/production/RecordQueue.h"
#include "platform/qt/QtText.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFontDatabase>
#include <QJsonArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

namespace console {

using namespace platform;

namespace {

using Row = std::vector<QString>;

// A4 is 210 by 297 mm, so these margins leave 180 by 267 mm. The footer takes 8 mm of that height
// and leaves 259 mm for the text.
constexpr double kMarginMm = 15;
constexpr double kFooterMm = 8;

// The time is shown in UTC whatever offset it was stored with: 10:00:00.000+02:00 prints as
// 08:00:00. A text that does not parse as an ISO time is printed as stored instead of leaving the
// cell empty.
QString TimeText(const std::string& recordedAt) {
    const QDateTime time = QDateTime::fromString(Q(recordedAt), Qt::ISODateWithMs);
    // One line in a narrow column: the date and the time never part.
    return time.isValid() ? time.toUTC().toString("yyyy-MM-dd") + QChar(0x00A0) +
                                time.toUTC().toString("hh:mm:ss")
                          : Q(recordedAt);
}

// Gives the message number for a stored operation name, or -1 for a name not in the table; Write
// then prints the stored name itself. The match is exact, so the strings here must equal what the
// records hold.
int OperationMessage(const std::string& operation) {
    using namespace AddedMessage;
    static const std::pair<const char*, int> kNames[] = {
        {"download", OperationDownload},
        {"eol_write", OperationEolWrite},
        {"eol_reset", OperationEolReset},
        {"throttle_min_write", OperationThrottleMin},
        {"throttle_max_write", OperationThrottleMax},
        {"trouble_codes_clear", OperationCodesClear},
        {"identify", OperationIdentify},
    };
    for (const auto& [name, message] : kNames)
        if (operation == name)
            return message;
    return -1;
}

// Works as OperationMessage does, for the stored result: -1 tells Write to print the raw word.
int ResultMessage(const std::string& result) {
    using namespace AddedMessage;
    static const std::pair<const char*, int> kNames[] = {
        {"ok", ResultOk},
        {"failed", ResultFailed},
        {"interrupted", ResultInterrupted},
        {"started", ResultStarted},
    };
    for (const auto& [name, message] : kNames)
        if (result == name)
            return message;
    return -1;
}

// An end-of-line field is either an object carrying its own "text", a number or a plain string. A
// key the record lacks gives an empty string, so a field absent both before and after compares as
// unchanged in Write.
QString ShownText(const QJsonValue& field) {
    if (field.isObject())
        return field.toObject()["text"].toString();
    if (field.isDouble())
        return QString::number(field.toDouble());
    return field.toString();
}

// Formats of the sheet, sized for the PDF writer's resolution through the layout's paint device.
struct Formats {
    QTextCharFormat body;
    QTextCharFormat bold;
    QTextCharFormat fixed;
    QTextCharFormat title;
    QTextCharFormat heading;
    QTextBlockFormat headingBlock;
    QTextBlockFormat plainBlock;

    // The formats are copied from one another, so the order counts: body is complete before bold
    // and fixed copy it, and bold before title and heading do. A setting added to body below those
    // copies would not reach them.
    Formats() {
        const QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        body.setFont(sans);
        body.setFontPointSize(8.5);
        // Qt draws no ligatures under any letter spacing: "fi" stays two letters, so the
        // sheet's text can be searched and copied as it reads.
        body.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        body.setFontLetterSpacing(1.0 / 64);
        bold = body;
        bold.setFontWeight(QFont::Bold);
        fixed = body;
        // Only the font families come from the system's monospace font; the letter spacing set on
        // body stays in force.
        fixed.setFontFamilies(mono.families());
        fixed.setFontPointSize(7.5);
        title = bold;
        title.setFontPointSize(16);
        heading = bold;
        heading.setFontPointSize(11);
        headingBlock.setTopMargin(14);
        headingBlock.setBottomMargin(4);
        plainBlock.setTopMargin(2);
    }
};

// Builds the sheet's text with the cursor only: whatever a record holds stays plain text.
class SheetBuilder {
public:
    // The formats are held by reference and must outlive the builder; Write declares them before
    // it.
    SheetBuilder(QTextDocument& document, const Formats& formats)
        : cursor_(&document), formats_(formats) {}

    // Must be the first call: a new document already has one empty block, and the title fills it.
    // Starting a block here, as Heading and Line do, would leave an empty line at the top.
    void Title(const QString& text) {
        cursor_.setBlockFormat(formats_.plainBlock);
        cursor_.insertText(text, formats_.title);
    }

    void Heading(const QString& text) {
        cursor_.insertBlock(formats_.headingBlock);
        cursor_.insertText(text, formats_.heading);
    }

    void Line(const QString& text, bool strong = false) {
        cursor_.insertBlock(formats_.plainBlock);
        cursor_.insertText(text, strong ? formats_.bold : formats_.body);
    }

    // A table of `rows` under a header row (none when `header` is empty); `fixed` columns are
    // in the monospace font; widths in percent.
    void Table(const Row& header, const std::vector<Row>& rows, const std::vector<double>& widths,
               const std::vector<int>& fixed = {}) {
        // The widths decide the number of columns, since the header may be empty. The header, when
        // given, and each row need at least that many cells, because they are indexed without a
        // range check.
        const int columns = static_cast<int>(widths.size());
        const int headerRows = header.empty() ? 0 : 1;
        QTextTableFormat format;
        // In the writer's dots: a thin line at 300 dpi.
        format.setBorder(2);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(Qt::darkGray);
        // Neighbouring cells share one line instead of drawing two side by side.
        format.setBorderCollapse(true);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setTopMargin(4);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // Qt repeats the header rows at the top of each page the table runs on to.
        format.setHeaderRowCount(headerRows);
        QList<QTextLength> lengths;
        for (const double width : widths)
            lengths << QTextLength(QTextLength::PercentageLength, width);
        // The callers' widths add up to 100, as in 21 + 22 + 14 + 12 + 31 for the operations.
        format.setColumnWidthConstraints(lengths);
        // Three records under a header make four table rows, and record 0 goes into row 1. With a
        // header and no records the table is the header row alone.
        QTextTable* table =
            cursor_.insertTable(static_cast<int>(rows.size()) + headerRows, columns, format);
        // The test of headerRows ends the loop at once for a table without a header, so the empty
        // header is not indexed.
        for (int c = 0; c < columns && headerRows; ++c)
            Cell(table, 0, c, header[static_cast<std::size_t>(c)], formats_.bold, true);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns; ++c) {
                const bool mono = std::find(fixed.begin(), fixed.end(), c) != fixed.end();
                Cell(table, static_cast<int>(r) + headerRows, c,
                     rows[r][static_cast<std::size_t>(c)], mono ? formats_.fixed : formats_.body,
                     false);
            }
        // insertTable leaves the cursor in the first cell. Without this move the next heading or
        // line would be written inside the table.
        cursor_.movePosition(QTextCursor::End);
    }

private:
    void Cell(QTextTable* table, int row, int column, const QString& text,
              const QTextCharFormat& format, bool shaded) {
        QTextTableCell cell = table->cellAt(row, column);
        if (shaded) {
            // The cell's present format is taken and only its background changed, so its other
            // properties stay.
            QTextCharFormat background = cell.format();
            background.setBackground(QColor(0xe8, 0xe8, 0xe8));
            cell.setFormat(background);
        }
        // A "\n" in the text starts a new paragraph within the cell; the list of trouble codes
        // relies on this to put one code on each line.
        cell.firstCursorPosition().insertText(text, format);
    }

    QTextCursor cursor_;
    const Formats& formats_;
};

} // namespace

std::vector<ProductionRecord> ServiceSheet::Records(const StoreAddress& store,
                                                    const std::string& engine,
                                                    const std::string& frame) {
    ProductionStore reading(store);
    reading.Migrate();
    std::vector<ProductionRecord> records;
    ProductionStore::Filter filter;
    filter.engineNumber = engine;
    filter.frameNumber = frame;
    reading.History(filter, [&](const ProductionRecord& record) { records.push_back(record); });
    // Turned round to oldest first, the order the constructor expects and Write prints in.
    std::reverse(records.begin(), records.end());
    return records;
}

std::string ServiceSheet::FileName(const std::string& engine) {
    std::string name = "ServiceSheet_";
    // Works byte by byte with fixed ranges, so the locale plays no part and no path separator is
    // left in the name. "AB 12/3" gives ServiceSheet_AB_12_3.pdf, and a letter of two UTF-8 bytes
    // gives two underscores. Different numbers can end up with the same name, as "A/1" and "A 1"
    // do.
    for (const char c : engine) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name + ".pdf";
}

// The message list is kept by reference and must outlive the sheet; the other arguments are moved
// into it.
ServiceSheet::ServiceSheet(std::vector<ProductionRecord> records, const MessageList& messages,
                           std::string engine, std::string storeShown, std::string printedAt)
    : records_(std::move(records)), messages_(messages), engine_(std::move(engine)),
      storeShown_(std::move(storeShown)), printedAt_(std::move(printedAt)) {}

std::string ServiceSheet::Text(int message) const {
    // The qualified name is needed: inside the class, Text alone would find this member and not
    // the free function.
    return console::Text(messages_, message);
}

ServiceSheet ServiceSheet::PrintedNow(std::vector<ProductionRecord> records,
                                      const MessageList& messages, std::string engine,
                                      const ProductionSettings& settings) {
    // The present time is written in the ISO form with milliseconds that TimeText parses back when
    // the sheet is written.
    ServiceSheet sheet(std::move(records), messages, std::move(engine), settings.store.Shown(),
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString());
    // Counted once, when the sheet is made; records queued between this and Write are not in the
    // number printed.
    sheet.SetQueued(RecordQueue(settings.queuePath).Count());
    return sheet;
}

int ServiceSheet::Write(const std::string& path) const {
    using namespace AddedMessage;
    const auto T = [this](int message) { return Q(Text(message)); };
    const auto operationText = [&](const ProductionRecord& record) {
        const int message = OperationMessage(record.operation);
        return message < 0 ? Q(record.operation) : T(message);
    };
    // The failure text follows the result after a colon, so a failed record with the text "no
    // answer" reads as the word for failed, then ": no answer". Both the operations and the
    // downloads tables use it.
    const auto resultText = [&](const ProductionRecord& record) {
        const int message = ResultMessage(record.result);
        QString text = message < 0 ? Q(record.result) : T(message);
        if (!record.failureText.empty())
            text += ": " + Q(record.failureText);
        return text;
    };

    // The whole PDF is made in memory first, so an existing file at the path is not touched when
    // the drawing fails.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    // The page layout and the resolution must be set before width() and height() are read below,
    // as those give the printable area in dots of this resolution.
    writer.setResolution(300);
    writer.setTitle(T(ServiceSheetTitle) + " " + Q(engine_));
    writer.setCreator("Dravina");

    // At 300 dpi a millimetre is about 11.8 dots, so the 8 mm footer takes about 94 of them and
    // the 180 mm text width is about 2126.
    const double dotsPerMm = writer.resolution() / 25.4;
    const double footer = kFooterMm * dotsPerMm;
    const QSizeF body(writer.width(), writer.height() - footer);

    QTextDocument document;
    // Makes the layout turn point sizes into the writer's 300 dpi dots. Measured for a screen
    // instead, the text would come out far too small on the page.
    document.documentLayout()->setPaintDevice(&writer);
    // The document breaks its pages at the height of the body, without the footer, and the
    // painting loop below steps by the same height.
    document.setPageSize(body);
    // The writer's page layout already has the margins; a document margin would be added to them.
    document.setDocumentMargin(0);
    const Formats formats;
    document.setDefaultFont(formats.body.font());
    SheetBuilder sheet(document, formats);

    // Identification: the numbers asked for, else the newest the records give.
    std::string frame, codeD, codeQ, codeV;
    // Walks from the newest record back. The frame number is the newest one that is not empty. The
    // three codes are taken together from the newest record that has at least one, so they never
    // mix two records: if that record has only D and Q, V stays blank even when an older record
    // has it.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        if (frame.empty())
            frame = it->frameNumber;
        if (codeD.empty() && codeQ.empty() && codeV.empty()) {
            codeD = it->ecuCodeD;
            codeQ = it->ecuCodeQ;
            codeV = it->ecuCodeV;
        }
    }
    sheet.Title(T(ServiceSheetTitle));
    sheet.Table({},
                {{T(Msg::EngineNumber), Q(engine_)},
                 {T(Msg::FrameNumber), Q(frame)},
                 {T(CalibrationCode), Q(codeD)},
                 {T(ConsoleCode), Q(codeQ)},
                 {T(ThirdCode), Q(codeV)},
                 {T(SheetPrinted), TimeText(printedAt_)},
                 {T(SheetStore), Q(storeShown_)}},
                {30, 70});
    if (queued_ > 0)
        sheet.Line(T(SheetQueued) + QString(" %1").arg(queued_), true);

    sheet.Heading(T(SheetOperations));
    std::vector<Row> operations;
    for (const ProductionRecord& record : records_)
        operations.push_back({TimeText(record.recordedAt), operationText(record), Q(record.station),
                              Q(record.operatorName), resultText(record)});
    sheet.Table(
        {T(SheetTime), T(SheetOperation), T(SheetStation), T(SheetOperator), T(SheetResult)},
        operations, {21, 22, 14, 12, 31});

    sheet.Heading(T(SheetTroubleCodes));
    const auto codesText = [&](const QJsonValue& codes) {
        // A dash means the record holds no list of codes for this step, while an empty list prints
        // the text for none.
        if (!codes.isArray())
            return QString("-");
        QStringList lines;
        for (const QJsonValue& code : codes.toArray()) {
            QString line = code.toString();
            // A code missing from the table is printed without a description. Once one is added,
            // the line no longer equals the code, so a repeated entry could not add a second.
            for (const TroubleCode& known : TroubleCodeTable())
                if (line == QLatin1String(known.code))
                    line += "  " + T(known.description);
            lines << line;
        }
        return lines.isEmpty() ? T(SheetNone) : lines.join("\n");
    };
    std::vector<Row> codes;
    for (const ProductionRecord& record : records_)
        if (!record.troubleCodes.isEmpty())
            codes.push_back({TimeText(record.recordedAt),
                             codesText(record.troubleCodes[TroubleCodeRecord::kRead]),
                             codesText(record.troubleCodes[TroubleCodeRecord::kAfterClear])});
    if (codes.empty())
        sheet.Line(T(SheetNone));
    else
        sheet.Table({T(SheetTime), T(SheetCodesRead), T(SheetCodesAfterClear)}, codes,
                    {21, 39.5, 39.5});

    sheet.Heading(T(SheetEndOfLine));
    bool anyWrite = false;
    for (const ProductionRecord& record : records_) {
        // A record with either side filled counts as a write; when just one side is there, the
        // other column stays blank for its fields.
        if (record.eolBefore.isEmpty() && record.eolAfter.isEmpty())
            continue;
        // Set before the fields are compared: a write that changed nothing still gets its own line
        // and the text for nothing changed, not the section's text for none.
        anyWrite = true;
        sheet.Line(TimeText(record.recordedAt) + "  " + operationText(record) + "  (" +
                       resultText(record) + ")",
                   true);
        std::vector<Row> fields;
        for (const std::string& key : EndOfLineFields::Keys()) {
            const QString before = ShownText(record.eolBefore[Q(key)]);
            const QString after = ShownText(record.eolAfter[Q(key)]);
            // What is compared is the text as shown, so a row appears only when the reader can see
            // a difference in it.
            if (before != after)
                fields.push_back({Q(EndOfLineFields::Label(key, messages_)), before, after});
        }
        if (fields.empty())
            sheet.Line(T(SheetNothingChanged));
        else
            sheet.Table({T(SheetField), T(SheetBefore), T(SheetAfter)}, fields, {40, 30, 30});
    }
    if (!anyWrite)
        sheet.Line(T(SheetNone));

    sheet.Heading(T(SheetDownloads));
    bool anyDownload = false;
    for (const ProductionRecord& record : records_) {
        // Tests the stored name, not the translated one, so the section does not depend on the
        // language.
        if (record.operation != "download")
            continue;
        anyDownload = true;
        QString kernel = Q(record.kernelLabel);
        // The comma stands only between two parts: label "K1" with source "file" gives "K1, file",
        // and either one alone is printed bare.
        if (!record.kernelSource.empty())
            kernel += (kernel.isEmpty() ? "" : ", ") + Q(record.kernelSource);
        QString flash = Q(record.flashState);
        // The progress is added only when both counts are known, for instance " (12 / 64)".
        if (record.blocksDone && record.blocksTotal)
            flash += QString(" (%1 / %2)").arg(*record.blocksDone).arg(*record.blocksTotal);
        sheet.Table({},
                    {{T(SheetTime), TimeText(record.recordedAt)},
                     {T(SheetProgramFile), Q(record.programFile)},
                     {"SHA-256", Q(record.programSha256)},
                     {"CPU", Q(record.cpu)},
                     {T(SheetKernel), kernel},
                     {T(SheetKernel) + " SHA-256", Q(record.kernelSha256)},
                     {T(SheetFlashState), flash},
                     {T(SheetResult), resultText(record)}},
                    {22, 78}, {});
    }
    if (!anyDownload)
        sheet.Line(T(SheetNone));

    // Asked only now that all the text is in, since each footer names the total.
    const int pages = document.pageCount();
    QPainter painter;
    if (!painter.begin(&writer))
        throw EServiceSheet(Text(SheetCannotWrite) + " " + path + ": the PDF cannot be drawn");
    QFont small = formats.body.font();
    small.setPointSizeF(7.5);
    // Keeps ligatures out of the footer as well, so that it can be searched like the body.
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    for (int page = 0; page < pages; ++page) {
        // The writer already stands on its first page when painting begins; a new page there would
        // put a blank one in front.
        if (page > 0)
            writer.newPage();
        painter.save();
        // The document is one long strip, and page n starts n body heights down. For the third
        // page it is moved up by two heights, and the rectangle, in the document's coordinates,
        // clips the drawing to that slice.
        painter.translate(0, -page * body.height());
        document.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
        // Undoes the shift, so that the footer is placed in the coordinates of the page.
        painter.restore();
        painter.setFont(small);
        painter.setPen(Qt::black);
        const QRectF foot(0, body.height(), body.width(), footer);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                         T(ServiceSheetTitle) + "  " + T(Msg::EngineNumber) + " " + Q(engine_));
        painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom,
                         T(SheetPage) + QString(" %1 ").arg(page + 1) + T(SheetOf) +
                             QString(" %1").arg(pages));
    }
    // Ending the painter completes the PDF in the buffer; the bytes must not be written out before
    // this.
    painter.end();
    buffer.close();

    // A link planted under the sheet's name would carry the sheet, and the rename, elsewhere.
    std::error_code unknown;
    // The overload with an error code does not throw, and a path where nothing exists yet simply
    // counts as no link.
    if (std::filesystem::is_symlink(path, unknown))
        throw EServiceSheet(Text(SheetCannotWrite) + " " + path + ": it is a symbolic link");
    SafeFileWriter file(path);
    // The steps stop at the first that fails, so Commit is not reached after a failed write and a
    // partial sheet does not replace an earlier one.
    if (!file.IsOpen() || !file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !file.Commit())
        throw EServiceSheet(Text(SheetCannotWrite) + " " + path + ": " +
                            std::strerror(file.Error()));
    return pages;
}

} // namespace console
