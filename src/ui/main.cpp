#include "DesktopShell.h"
#include "FloatingPanel.h"
#include "InstanceClient.h"
#include "InstanceServer.h"
#include "NotchPanel.h"
#include "PanelReport.h"
#include "QtMainLoop.h"
#include "QuitSequence.h"
#include "SingleInstance.h"
#include "UnixSignalWatcher.h"

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/ConvertCommand.h"
#include "app/FollowCommand.h"
#include "app/SessionPlatform.h"
#include "app/StudioCommand.h"
#include "app/InstanceRequestHandler.h"
#include "app/OutlineJson.h"
#include "base/AppPaths.h"
#include "base/DurableFile.h"
#include "platform/pulse/PulseAudioSource.h"
#include "platform/x11/X11EventPump.h"
#include "platform/x11/X11HotkeyBackend.h"
#include "studio/TemplatesFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef TAVILO_VERSION
#define TAVILO_VERSION "0.0.0"
#endif

using namespace tavilo;

namespace {

int printOutline(const std::string& file)
{
    const ReadResult read = readWholeFile(file);
    if (read.status != ReadStatus::ok) {
        std::fprintf(stderr, "tavilo: %s\n",
            read.error ? read.error->message.c_str() : ("no such file: " + file).c_str());
        return 1;
    }
    std::printf("%s\n", outlineJson(CueScript::parse(read.contents)).c_str());
    return 0;
}

// `tavilo studio`: streams one generation to standard output on an event loop of its own,
// with no window and no X server needed.
int runStudio(int argc, char** argv, const CommandLine::Studio& arguments)
{
    QCoreApplication app(argc, argv);
    QtMainLoop loop;
    const AppPaths paths = AppPaths::fromEnvironment();
    // Written only the first time, when the device token is created.
    PreferencesStore preferences(paths.preferencesFile(), nullptr);
    const TemplateCatalog catalog = loadShippedCatalog();
    StudioClient::Options options;
    options.appVersion = TAVILO_VERSION;
    auto write = [](std::FILE* file) {
        return [file](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fflush(file);
        };
    };
    StudioCommand command(loop, preferences, catalog, arguments, write(stdout), write(stderr), options);
    if (const auto status = command.start([&app](int finished) { app.exit(finished); }))
        return *status;
    return app.exec();
}

QString instanceSocket(const AppPaths& paths)
{
    return QString::fromStdString(paths.instanceSocket().string());
}

// Hands the request to the running instance and reports its answer the way a command-line
// tool does: what was asked for on standard output, problems on standard error with status 1.
int askRunningInstance(const AppPaths& paths, const InstanceRequest& request)
{
    const auto reply = InstanceClient(instanceSocket(paths)).send(request);
    if (!reply) {
        std::fprintf(stderr, "tavilo: the running Tavilo does not answer\n");
        return 1;
    }
    if (reply->status == InstanceReply::Status::error) {
        std::fprintf(stderr, "tavilo: %s\n",
            reply->text.empty() ? "the running Tavilo refused the request" : reply->text.c_str());
        return 1;
    }
    switch (request.kind) {
    case InstanceRequest::Kind::activate:
        std::printf("Tavilo is already running; its panel is shown.\n");
        break;
    case InstanceRequest::Kind::state:
        std::printf("%s\n", reply->text.c_str());
        break;
    case InstanceRequest::Kind::command:
    case InstanceRequest::Kind::openWindow:
    case InstanceRequest::Kind::openDocument:
    case InstanceRequest::Kind::screenshot:
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = CommandLine::parse(arguments);
    if (!parsed.commandLine) {
        std::fprintf(stderr, "tavilo: %s\n", parsed.error.c_str());
        return 2;
    }
    const CommandLine& cl = *parsed.commandLine;
    switch (cl.action) {
    case CommandLine::Action::help:
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("tavilo %s\n", TAVILO_VERSION);
        return 0;
    case CommandLine::Action::outline:
        return printOutline(cl.outlineFile);
    case CommandLine::Action::convert:
        return runConvertCommand(cl.convertInput, cl.convertOutput, stderr);
    case CommandLine::Action::studio:
        return runStudio(argc, argv, cl.studio);
    case CommandLine::Action::follow:
        return runFollowCommand({ cl.followScript, cl.followAudio, cl.followLocalEngine, cl.followRealTime,
                                    cl.followGeneralModel, cl.followTranscript },
            stdout, stderr);
    case CommandLine::Action::run:
    case CommandLine::Action::command:
    case CommandLine::Action::state:
        break;
    }

    const AppPaths paths = AppPaths::fromEnvironment();
    SingleInstance instance(paths);
    if (cl.action == CommandLine::Action::command || cl.action == CommandLine::Action::state) {
        switch (instance.probe()) {
        case SingleInstance::Presence::running:
            return askRunningInstance(paths, cl.instanceRequest());
        case SingleInstance::Presence::absent:
            std::fprintf(stderr, "tavilo: Tavilo is not running\n");
            return 1;
        case SingleInstance::Presence::unknown:
            std::fprintf(stderr, "tavilo: %s\n", qPrintable(instance.errorText()));
            return 1;
        }
    }
    const auto role = instance.claim();
    if (role == SingleInstance::Role::failed) {
        std::fprintf(stderr, "tavilo: %s\n", qPrintable(instance.errorText()));
        return 1;
    }
    if (role == SingleInstance::Role::secondary)
        return askRunningInstance(paths, cl.instanceRequest());
    // Holding the lock, no other Tavilo writes these stores: what a killed write left beside
    // them can go.
    for (const auto& store : { paths.preferencesFile(), paths.statsFile() })
        removeLeftoverTemporaryFiles(store);

    if (const auto platform = qtPlatformForSession([](const char* name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name))
                return std::string(value);
            return std::nullopt;
        }))
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavilo"));
    QApplication::setApplicationVersion(QStringLiteral(TAVILO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tavilo"));
    // A tray agent: closing a window never ends the process.
    QApplication::setQuitOnLastWindowClosed(false);

    QtMainLoop loop;
    PreferencesStore store(paths.preferencesFile(), &loop, std::chrono::milliseconds(100), paths.stateDir);
    NotificationCenter notifications;
    // System-wide hotkeys through the X server; on Wayland every chord reports as taken and the
    // command channel is the way in. Made before the delegate, which unregisters through it.
    auto hotkeyBackend = X11HotkeyBackend::createForThisSession();
    // Voice follow's microphone; made before the delegate, whose recognisers capture from it.
    PulseAudioSourceFactory microphone;
    AppDelegate delegate(loop, store, notifications, paths);
    delegate.setHotkeyBackend(hotkeyBackend.get());
    delegate.setFollowDiagnosticsEnabled(cl.followDiagnostics);
    delegate.setMicrophone(&microphone);
    X11EventPump xEvents(*hotkeyBackend);
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, [&delegate](Qt::ApplicationState state) {
        delegate.setApplicationActive(state == Qt::ApplicationActive);
    });

    // The tray's Quit item runs the quit sequence, and the sequence's screenshot is of the shell's
    // panel: the sequence comes first and reaches the shell through this pointer.
    std::unique_ptr<DesktopShell> shell;
    QuitSequence::Options quitOptions;
    if (cl.screenshotPath)
        quitOptions.screenshotPath = QFile::decodeName(QByteArray::fromStdString(*cl.screenshotPath));
    quitOptions.quitAfterSeconds = cl.quitAfterSeconds;
    QuitSequence quit(delegate, quitOptions, [&shell](const QString& path) {
        return savePanelPicture(shell->shownPanel(), path);
    });
    shell = std::make_unique<DesktopShell>(delegate, [&quit] { quit.requestQuit(); });
    delegate.applicationDidFinishLaunching(shell->launchSteps(), shell->notificationHandlers());

    UnixSignalWatcher terminationSignals;
    if (auto error = terminationSignals.watch({ SIGTERM, SIGINT }, [&quit](int) { quit.requestQuit(); }))
        std::fprintf(stderr, "tavilo: %s; SIGTERM and SIGINT will end Tavilo without saving\n", qPrintable(*error));

    InstanceRequestHandler requests(delegate,
        {
            .saveScreenshot = [&shell](const std::string& path) {
                return savePanelPicture(shell->shownPanel(), QFile::decodeName(QByteArray::fromStdString(path)));
            },
            .describePanels = [&shell] {
                return std::vector<PanelDescriptor> { describePanel(shell->notchPanel()), describePanel(shell->floatingPanel()) };
            },
            .catchUpWithInput = [&xEvents] { xEvents.drain(); },
            .describeShell = [&shell] { return shell->describe(); },
            .documentFailed = [&shell](const std::string& description) { shell->showFileOperationFailure(description); },
            .openWindow = [&shell](SecondaryWindow window) { return shell->openWindow(window); },
        });
    InstanceServer server(instanceSocket(paths));
    if (auto error = server.listen([&requests](const InstanceRequest& request, std::function<void(InstanceReply)> reply) {
            requests.answer(request, std::move(reply));
        }))
        std::fprintf(stderr, "tavilo: other tavilo commands cannot reach this one: %s\n", qPrintable(*error));
    // A document given on the command line goes into the prompter as it would for a running one.
    if (cl.documentToOpen) {
        requests.answer(cl.instanceRequest(), [](const InstanceReply& reply) {
            if (reply.status == InstanceReply::Status::error)
                std::fprintf(stderr, "tavilo: %s\n", reply.text.c_str());
        });
    }

    const int status = application.exec();
    // Requests stop before the event loop and the services they reach go away.
    server.stop();
    delegate.applicationWillTerminate();
    // What could not be saved is said, kept in a recovery file, and makes the exit a failure.
    const std::vector<std::string> unsaved = delegate.saveUnsavedBeforeExit();
    for (const std::string& line : unsaved)
        std::fprintf(stderr, "tavilo: %s\n", line.c_str());
    return unsaved.empty() ? status : 1;
}
