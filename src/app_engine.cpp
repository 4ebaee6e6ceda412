#include "app_engine.h"

#include <QTimer>

#include "features/home/presentation/pages/youtube_video_player_page.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "infrastructure/shared/views/image_file_dialog.h"
#include "infrastructure/shared/views/share_chooser.h"
#include "main_production.h"
#include "platform/channel/binary_messenger.h"
#include "platform/core/child_environment.h"
#include "platform/core/error_hooks.h"
#include "platform/core/task_utils.h"
#include "platform/image_picker/image_picker.h"
#include "platform/plugins/plugin_registry.h"

AppEngine::AppEngine(QObject* parent)
    : QObject(parent),
      m_root(new QWidget()),
      m_messenger(new BinaryMessenger(this)),
      m_registry(std::make_unique<PluginRegistry>()) {
    // Children started by libraries (xdg-open, GStreamer's helpers) must not inherit the
    // request-signing secret or the cloud keys: they stay readable through RuntimeSettings.
    ChildEnvironment::withdrawSecrets();
    m_root->setObjectName(QStringLiteral("AppRoot"));
    m_root->setAutoFillBackground(true);
    BinaryMessenger::setDefaultMessenger(m_messenger);
    // The image picker's gallery is a file dialog over the window that asks.
    if (auto* picker = dynamic_cast<DesktopImagePicker*>(&ImagePickerPlatform::instance())) {
        picker->setFileChooser(std::make_shared<ImageFileDialog>());
    }
    // A tap on a YouTube item's media card in the format sheet plays it first.
    FormatSheet::setPreviewOpener(&YoutubeVideoPlayerPage::open);
    // Shares run the desktop's targets, chosen in a dialog of the window that asks.
    ShareService::setInstance(std::make_shared<DesktopShareService>(ShareChooser::chooser()));
}

AppEngine::~AppEngine() = default;

QWidget* AppEngine::rootWidget() const {
    return m_root;
}

PluginRegistry& AppEngine::registry() const {
    return *m_registry;
}

BinaryMessenger* AppEngine::messenger() const {
    return m_messenger;
}

void AppEngine::run() {
    QTimer::singleShot(0, this, [this] { spawn(appMain(m_root), QStringLiteral("Startup")); });
}

bool AppEngine::deliverGuarded(const std::function<bool()>& deliver, QObject* receiver, QEvent* event) {
    return ErrorHooks::deliverGuarded(deliver, receiver, event);
}
