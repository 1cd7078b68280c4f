// The update check end to end: libcurl on its worker thread against a feed served by a
// server of the test's own on 127.0.0.1, the answer delivered on Qt's event loop, and the
// dialog it leaves open, drawn offscreen. TAVILO_UPDATE_SHOTS=FOLDER saves the dialogs as PNGs
// to look at.
#include "OffscreenQt.h"
#include "platform/LocalHttpServer.h"

#include "ui/QtMainLoop.h"
#include "ui/UpdateCheckController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <optional>
#include <string>

using namespace tavilo;

namespace {

// Each test gets its own loopback server, main loop, preferences, localization and controller. The
// handlers set up in SetUp record outcomes and opened links.
class UpdateCheckDialogTest : public OffscreenQtTest {
protected:
    // The fetches go straight to the loopback server, whatever proxy the environment names.
    static void SetUpTestSuite()
    {
        OffscreenQtTest::SetUpTestSuite();
        // Set once for the suite before any fetch. In libcurl's no_proxy, "*" exempts every host.
        setenv("no_proxy", "*", 1);
    }

    void SetUp() override
    {
        texts.setLanguage(AppLanguage::en);
        // The controller reads its feed address from the preferences, here the local server's feed
        // route.
        store.writeText("updateFeedURL", server.url("/feed.json"));
        controller.setFinishedHandler([this](const UpdateCheckOutcome& outcome) { outcomes.push_back(outcome); });
        // Links are recorded instead of opened in a browser.
        controller.setUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }

    void serveFeed(const std::string& version)
    {
        // The JSON escape \n in the notes becomes a real line break in the dialog's informative
        // text.
        server.route("/feed.json",
            { 200, R"({"version":")" + version + R"(","url":"https://tavilo.app/get/)" + version
                    + R"(","notes":"Smoother scrolling.\nA clearer tray icon."})" });
    }

    // Runs Qt's event loop until the check in flight has shown its dialog.
    bool waitForDialog(size_t outcomeCount = 1)
    {
        QElapsedTimer clock;
        clock.start();
        // Waits up to 20 s for the outcome count to grow. WaitForMoreEvents sleeps until the
        // worker posts its answer, waking at least every 50 ms.
        while (outcomes.size() < outcomeCount && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // True only when enough outcomes arrived and a dialog is open.
        return outcomes.size() >= outcomeCount && controller.dialog();
    }

    // Checks and returns the dialog's message.
    std::string check()
    {
        controller.checkForUpdates();
        // The target is one more outcome than already seen, so repeated calls in a loop each wait
        // for their own answer.
        if (!waitForDialog(outcomes.size() + 1))
            return "(no dialog)";
        return controller.dialog()->text().toStdString();
    }

    void saveShot(const char* name)
    {
        // Images are saved only when TAVILO_UPDATE_SHOTS is set. The size checks always run, so
        // every dialog must be drawn with real content.
        const char* folder = std::getenv("TAVILO_UPDATE_SHOTS");
        QMessageBox* dialog = controller.dialog();
        ASSERT_NE(dialog, nullptr);
        const QImage image = dialog->grab().toImage();
        EXPECT_GT(image.width(), 200);
        EXPECT_GT(image.height(), 80);
        if (folder)
            image.save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(folder), QString::fromLatin1(name)));
    }

    LocalHttpServer server;
    QtMainLoop loop;
    PreferencesStore store;
    NotificationCenter center;
    LocalizationManager texts { store, center };
    // 0.1.0 is the version the feed is compared against and the one sent in the user agent.
    UpdateCheckController controller { loop, store, texts, "0.1.0" };
    std::vector<UpdateCheckOutcome> outcomes;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(UpdateCheckDialogTest, EachFeedGivesItsDialogText)
{
    struct Case {
        const char* name;
        // When version is empty, the raw response is served instead of a built feed.
        std::optional<std::string> version; // the feed served, or the body below
        LocalHttpServer::Response raw;
        std::string text;
    };
    // An older feed reads the same as an equal one. The malformed body is JSON cut off mid-object.
    const Case cases[] = {
        { "newer", "0.2.0", {}, "Tavilo 0.2.0 is available — you have 0.1.0." },
        { "same", "0.1.0", {}, "Tavilo 0.1.0 is the latest version." },
        { "older", "0.0.9", {}, "Tavilo 0.1.0 is the latest version." },
        { "malformed", std::nullopt, { 200, R"({"version": "0.2.0", "url": )" },
            "Could not check for updates: the update information could not be read" },
        { "server error", std::nullopt, { 503, "busy" },
            "Could not check for updates: the update server answered with HTTP status 503" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.version)
            serveFeed(*c.version);
        else
            server.route("/feed.json", c.raw);
        EXPECT_EQ(check(), c.text);
        EXPECT_EQ(controller.dialog()->windowTitle().toStdString(), "Software Update");
        saveShot(c.name);
    }
    // One request per case: no retries and no cached answers.
    EXPECT_EQ(server.requests().size(), std::size(cases));
    EXPECT_EQ(server.requests().front().header("user-agent"), "Tavilo/0.1.0");
}

TEST_F(UpdateCheckDialogTest, AnUnreachableServerIsNamedWithTheSystemsReason)
{
    // closedPort gives a port with no listener, so the connection is refused. The system's reason,
    // which names host and port, appears in brackets at the end.
    const std::string port = std::to_string(LocalHttpServer::closedPort());
    store.writeText("updateFeedURL", "http://127.0.0.1:" + port + "/feed.json");
    const std::string text = check();
    const std::string start = "Could not check for updates: the update server could not be reached (";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_NE(text.find("127.0.0.1 port " + port), std::string::npos) << text;
    EXPECT_EQ(text.back(), ')') << text;
    EXPECT_EQ(controller.dialog()->icon(), QMessageBox::Warning);
    saveShot("unreachable");
}

TEST_F(UpdateCheckDialogTest, ANewerVersionsDialogLinksToItsPage)
{
    // Chinese makes the dialog's title, text and button labels come from that language.
    texts.setLanguage(AppLanguage::zhHans);
    serveFeed("0.2.0");
    EXPECT_EQ(check(), "澜屿 0.2.0 已发布，你现在用的是 0.1.0。");
    QMessageBox* dialog = controller.dialog();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "软件更新");
    EXPECT_EQ(dialog->informativeText().toStdString(),
        "Smoother scrolling.\nA clearer tray icon.\n\nhttps://tavilo.app/get/0.2.0");
    // Plain text, so the notes and the link are not read as markup.
    EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
    EXPECT_FALSE(dialog->isModal());
    saveShot("newer-zh");

    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : dialog->buttons()) {
        if (button->text() == QStringLiteral("打开下载页面"))
            open = button;
    }
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(dialog->defaultButton(), open);
    // The click passes the feed's link to the opener and closes the dialog.
    open->click();
    EXPECT_EQ(opened, (std::vector<std::string> { "https://tavilo.app/get/0.2.0" }));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateCheckDialogTest, ASecondRequestWhileOneRunsIsIgnoredAndTheMenuIsNotHeld)
{
    LocalHttpServer::Response held { 200, R"({"version":"0.1.0","url":"https://tavilo.app/get"})" };
    // hold keeps the answer back until release(), so the check stays in flight.
    held.hold = true;
    server.route("/feed.json", held);

    QElapsedTimer clock;
    clock.start();
    controller.checkForUpdates();
    controller.checkForUpdates();
    // Both calls came back while the server still holds its answer.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(controller.isChecking());
    // Waits until the server has the first request, so the third call is made while that request
    // is truly open. No dialog appears from it.
    while (server.requests().empty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    controller.checkForUpdates();
    EXPECT_EQ(controller.dialog(), nullptr);

    server.release();
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(controller.dialog()->text().toStdString(), "Tavilo 0.1.0 is the latest version.");
    EXPECT_FALSE(controller.isChecking());
    // Give a stray second answer the time to arrive; none may.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(outcomes.size(), 1u);
    // A single request reached the server, so the second and third calls sent nothing.
    EXPECT_EQ(server.requests().size(), 1u);

    // The next check replaces the open dialog.
    QPointer<QMessageBox> first = controller.dialog();
    serveFeed("0.3.0");
    EXPECT_EQ(check(), "Tavilo 0.3.0 is available — you have 0.1.0.");
    // Delivers pending deferred deletions, so a dialog replaced through deleteLater is freed
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}
