/*
 * Runs the studio from the command line. start checks the chosen template and the given fields
 * against the catalog, then fills in defaults the way the wizard does. It builds a request and
 * streams the generated script to the out sink, reporting any problem on the errors sink. A
 * refusal ends the command at once with a status; otherwise the stream's callbacks print the
 * chunks, end the last line, report an error or the remaining quota, and call finished. The
 * command builds its own NotificationCenter and LocalizationManager from the preferences, and
 * m_notifications is declared before m_localization so it exists when the manager is built from
 * it.
 */
#include "app/StudioCommand.h"

#include "base/NotificationCenter.h"
#include "strings/LocalizationManager.h"
#include "studio/MockStudioGenerator.h"

namespace tavilo {

namespace {

// The separator goes only between items, so {"a","b"} with ", " gives "a, b" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

} // namespace

StudioCommand::StudioCommand(MainLoop& loop, PreferencesStore& preferences, const TemplateCatalog& catalog,
    CommandLine::Studio arguments, Sink out, Sink errors, StudioClient::Options clientOptions)
    : m_loop(loop)
    , m_preferences(preferences)
    , m_catalog(catalog)
    , m_arguments(std::move(arguments))
    , m_out(std::move(out))
    , m_errors(std::move(errors))
    , m_clientOptions(std::move(clientOptions))
    , m_notifications(std::make_unique<NotificationCenter>())
    , m_localization(std::make_unique<LocalizationManager>(preferences, *m_notifications))
{
}

StudioCommand::~StudioCommand() = default;

// Prefixes "tavilo: " and returns the status, so each refusal in start is a single return
// statement.
std::optional<int> StudioCommand::refuse(int status, const std::string& message)
{
    m_errors("tavilo: " + message + "\n");
    return status;
}

std::optional<int> StudioCommand::start(std::function<void(int status)> finished)
{
    // The interface language decides both the default locale and which of a field label's texts is
    // shown.
    const bool english = m_localization->currentLanguage() == AppLanguage::en;
    // An empty catalog ends with status 1; every other refusal below uses 2.
    if (m_catalog.templates.empty())
        return refuse(1, m_localization->text(LK::stuCatalogMissing));
    const ScriptTemplate* templ = m_catalog.find(m_arguments.templateId);
    if (!templ) {
        std::vector<std::string> ids;
        for (const ScriptTemplate& t : m_catalog.templates)
            ids.push_back(t.id);
        return refuse(2, "no template \"" + m_arguments.templateId + "\" (templates: " + joined(ids, ", ") + ")");
    }

    // As the wizard starts them: each segmented field on its default option.
    std::map<std::string, std::string> values;
    // Fields with a default option are filled first; values given on the command line are assigned
    // afterwards and replace them.
    for (const StudioTemplateField& field : templ->fields) {
        if (field.defaultOption)
            values[field.id] = *field.defaultOption;
    }
    for (const auto& [id, value] : m_arguments.fields) {
        const StudioTemplateField* field = templ->field(id);
        if (!field) {
            std::vector<std::string> ids;
            for (const StudioTemplateField& f : templ->fields)
                ids.push_back(f.id);
            return refuse(2, "template \"" + templ->id + "\" has no field \"" + id + "\" (fields: " + joined(ids, ", ") + ")");
        }
        // Only segmented fields that have options are checked against the option ids; any other
        // field takes any text.
        if (field->kind == StudioFieldKind::segmented && field->options) {
            std::vector<std::string> choices;
            for (const StudioFieldOption& option : *field->options)
                choices.push_back(option.id);
            if (std::find(choices.begin(), choices.end(), value) == choices.end())
                return refuse(2, "field \"" + id + "\" is one of " + joined(choices, ", "));
        }
        values[id] = value;
    }
    // An explicit locale wins; otherwise it is "en" for an English interface and "zh" for any
    // other.
    const std::string locale = m_arguments.locale.value_or(english ? "en" : "zh");
    const int64_t target = targetDurationSeconds(*templ, values, locale, m_arguments.durationSeconds.value_or(templ->defaultDuration));
    // A tone name that does not parse falls back to the template's default tone instead of
    // refusing the command.
    const StudioTone tone = m_arguments.tone ? studioToneFromRawValue(*m_arguments.tone).value_or(templ->defaultTone) : templ->defaultTone;
    const StudioRequest request = buildRequest(*templ, values, locale, target, tone, false, m_arguments.effort.value_or("deep"));
    // Each missing field is shown with the --field form that supplies it, joined with the
    // ideographic comma "、".
    if (const auto missing = missingRequiredFields(*templ, request.fields); !missing.empty()) {
        std::vector<std::string> labels;
        for (const StudioTemplateField* field : missing)
            labels.push_back(field->label.text(english) + " (--field " + field->id + "=…)");
        return refuse(2, m_localization->format(LK::stuRequiredHint, { joined(labels, "、") }));
    }

    // When no client can be made from the preferences and options, the mock badge is printed and
    // the offline MockStudioGenerator is used, so a script is still produced.
    if (auto client = StudioClient::make(m_loop, m_preferences, m_clientOptions)) {
        m_generator = std::move(client);
    } else {
        m_errors(m_localization->text(LK::stuMockBadge) + "\n");
        m_generator = std::make_unique<MockStudioGenerator>(m_loop);
    }
    // m_stream holds the stream for the command's lifetime; its callbacks use this and run later
    // on the loop.
    m_stream = m_generator->stream(request, StudioStreamConsumer {
        [this](std::string chunk) {
            // Empty chunks are skipped so they cannot change the newline tracking.
            if (chunk.empty())
                return;
            // m_endsWithNewline starts true, so a script with no chunks gets no extra line;
            // otherwise the end adds "\n" only when the last chunk did not end one.
            m_endsWithNewline = chunk.back() == '\n';
            m_out(chunk);
        },
        [this, finished = std::move(finished)](std::optional<StudioError> error) {
            if (!m_endsWithNewline)
                m_out("\n");
            if (error) {
                m_errors("tavilo: " + errorText(*error, *m_localization) + "\n");
            } else if (const auto quota = m_generator->quotaRemaining()) {
                m_errors(m_localization->format(LK::stuQuotaRemaining, { *quota }) + "\n");
            }
            if (finished)
                finished(error ? 1 : 0);
        } });
    // No status yet: the command keeps running until finished is called.
    return std::nullopt;
}

} // namespace tavilo
