/*
 * Drives the settings table declared in PrompterSettings.h: each operation walks every row with
 * forEach and lets `if constexpr` on the row's value type pick how it is read, normalised, written
 * or watched. applyInitialValues and load only touch rows whose property can be assigned the row's
 * value; any other row must be neverLoaded, and load aborts otherwise. load reads the store, drops
 * unreadable or out-of-library values, falls back per WhenUnreadable, then brings numbers into
 * range. save marks the store as holding a session and then writes rows by their SaveRule.
 * watchedChanges merges one change signal per watched row into a single source.
 */
#include "PrompterSettings.h"

#include "base/Clamp.h"

#include <cmath>

namespace tavilo {

namespace {

// A stored value of the row's type, or nothing when the key is missing or holds another type.
// Numbers that are NaN or infinite count as the wrong type: no clamp can place them.
template<typename V>
std::optional<V> readStored(const PreferencesStore& store, const std::string& key)
{
    // Booleans come through readObject and must hold a bool alternative, so a number stored under
    // a boolean key reads as missing.
    if constexpr (std::is_same_v<V, bool>) {
        const auto value = store.readObject(key);
        if (value && std::holds_alternative<bool>(*value))
            return std::get<bool>(*value);
        return std::nullopt;
    } else if constexpr (std::is_same_v<V, double>) {
        const auto value = store.readNumber(key);
        if (value && std::isfinite(*value))
            return value;
        return std::nullopt;
    } else if constexpr (std::is_same_v<V, uint32_t>) {
        const auto value = store.readInteger(key);
        // The range test keeps the cast from wrapping: a stored -1 reads as missing, so
        // selectedScreenID (useInitial) falls back to 0.
        if (value && *value >= 0 && *value <= 0xFFFFFFFFll)
            return static_cast<uint32_t>(*value);
        return std::nullopt;
    } else if constexpr (std::is_same_v<V, int64_t>) {
        return store.readInteger(key);
    } else if constexpr (std::is_same_v<V, std::string>) {
        return store.readText(key);
    } else if constexpr (std::is_enum_v<V>) {
        // caseNamed matches the stored text exactly, so an unknown or differently cased name reads
        // as missing.
        if (const auto text = store.readText(key))
            return caseNamed<V>(*text);
        return std::nullopt;
    } else {
        // Every other row type must be an optional identifier; any new value type fails to compile
        // here until it gets its own branch.
        static_assert(std::is_same_v<V, std::optional<Uuid>>);
        if (const auto text = store.readText(key)) {
            // Text that does not parse as an identifier reads as missing, just like an absent key.
            if (auto id = Uuid::fromString(*text))
                return std::optional<Uuid>(*id);
        }
        return std::nullopt;
    }
}

template<typename V>
void writeStored(PreferencesStore& store, const std::string& key, const V& value)
{
    // Mirrors readStored type by type, so a value written here reads back under the same branch.
    if constexpr (std::is_same_v<V, bool>)
        store.writeBool(key, value);
    else if constexpr (std::is_same_v<V, double>)
        store.writeDouble(key, value);
    else if constexpr (std::is_integral_v<V>)
        store.writeInteger(key, static_cast<int64_t>(value));
    else if constexpr (std::is_same_v<V, std::string>)
        store.writeText(key, value);
    else if constexpr (std::is_enum_v<V>)
        store.writeText(key, std::string(caseName(value)));
    else if (value)
        store.writeText(key, value->toString());
    else
        store.remove(key);
}

// The same value, with NaN equal to NaN: a never-placed floating origin assigned again is no
// change.
template<typename V>
bool sameValue(const V& a, const V& b)
{
    // Without the NaN case, NaN != NaN would make every reassignment of an unplaced origin look
    // like a change.
    if constexpr (std::is_floating_point_v<V>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

} // namespace

void PrompterSettings::applyInitialValues(PrompterModel& model)
{
    // Rows for owned state such as isRunning fail the assignability test and are skipped at
    // compile time.
    forEach([&](const auto& row) {
        using Property = std::remove_cvref_t<decltype(model.*row.property)>;
        // Owned run state starts at its own initial value; only settings are assigned here.
        if constexpr (std::is_assignable_v<Property&, typename std::remove_cvref_t<decltype(row)>::Value>)
            model.*row.property = row.initial;
    });
}

void PrompterSettings::load(PrompterModel& model)
{
    // The store belongs to the model, so loading and saving need nothing but the model.
    PreferencesStore& store = model.m_store;
    forEach([&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        using Value = typename Row::Value;
        using Property = std::remove_cvref_t<decltype(model.*row.property)>;
        // Assignability is decided per row type at compile time, so the else branch only checks at
        // run time that such a row is write-only.
        if constexpr (std::is_assignable_v<Property&, Value>) {
            auto& property = model.*row.property;
            const std::string key(row.key);
            // neverLoaded is tested before retired; a write-only row keeps whatever the model
            // already holds.
            if (row.save == SaveRule::neverLoaded)
                return;
            // A retired row resets to its initial value and removes its key, so the stale value is
            // never read back and the retired key does not stay in the store.
            if (row.save == SaveRule::retired) {
                property = row.initial;
                store.remove(key);
                return;
            }
            // An empty result covers a missing key, a wrong type, a non-finite number or an
            // unknown case alike.
            std::optional<Value> value = readStored<Value>(store, key);
            // A text of the wrong type (a script stored as an array of lines) is kept under a
            // key of its own before the default can be saved over it.
            if constexpr (std::is_same_v<Value, std::string>) {
                // contains separates a wrong-typed text from a missing key; only the former is set
                // aside, with the current date.
                if (!value && store.contains(key))
                    store.keepValueAside(key, model.m_loop.currentDate());
            }
            // The library test only compiles for identifier rows; the runtime test picks which of
            // those rows it applies to.
            if (row.normaliser == Normaliser::mustBeInLibrary) {
                if constexpr (std::is_same_v<Value, std::optional<Uuid>>) {
                    // An empty library callback counts as not holding the identifier, so a stored
                    // id is then dropped and activeScriptID falls back to none.
                    if (value && *value && !(model.m_libraryContains && model.m_libraryContains(**value)))
                        value.reset();
                }
            }
            // With keepCurrent an empty value stays empty, and the current property value is used
            // below.
            if (!value && row.whenUnreadable == WhenUnreadable::useInitial)
                value = row.initial;
            // Numbers are brought into range whether they came from the store or are the value
            // the property already holds.
            Value result = value ? *value : property();
            // Booleans are arithmetic in C++, so they are excluded explicitly from the range step.
            if constexpr (std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool>) {
                // The speed rule gets a double and the result is cast back to the row's type.
                if (row.normaliser == Normaliser::snapSpeed)
                    result = static_cast<Value>(PrompterModel::snapSpeed(static_cast<double>(result)));
                else if (row.normaliser == Normaliser::clamp && row.range)
                    result = clampTo<Value>(result, static_cast<Value>(row.range->minimum),
                        static_cast<Value>(row.range->maximum));
            }
            // The property is assigned even when the value is unchanged, so its observers may see
            // a load.
            property = result;
        } else {
            // Only write-only rows may point at state the model owns.
            if (row.save != SaveRule::neverLoaded)
                std::abort();
        }
    });
}

void PrompterSettings::save(PrompterModel& model)
{
    PreferencesStore& store = model.m_store;
    // Written before the rows, so even a store whose rows all skip saving is marked as holding a
    // session.
    store.writeBool(std::string(savedSessionKey), true);
    forEach([&](const auto& row) {
        using Value = typename std::remove_cvref_t<decltype(row)>::Value;
        // Properties are called to read their value, the same call SettingRow uses to derive
        // Value.
        const Value& value = (model.*row.property)();
        const std::string key(row.key);
        switch (row.save) {
        case SaveRule::retired:
            return;
        // A floating origin that is still NaN leaves the previously stored position in place
        // instead of overwriting it.
        case SaveRule::onlyWhenFinite:
            if constexpr (std::is_floating_point_v<Value>) {
                if (!std::isfinite(value))
                    return;
            }
            break;
        case SaveRule::always:
        case SaveRule::removeWhenNone:
        // neverLoaded rows are written like any other; only loading ignores them.
        case SaveRule::neverLoaded:
            break;
        }
        // For removeWhenNone, an empty optional identifier reaches writeStored's last branch,
        // which removes the key.
        writeStored(store, key, value);
    });
}

Source<Unit> PrompterSettings::watchedChanges(const PrompterModel& model)
{
    std::vector<Source<Unit>> changes;
    forEach([&](const auto& row) {
        // Unwatched rows, such as overlay visibility, never reach the merged source.
        if (row.watch != WatchRule::watched)
            return;
        using Value = typename std::remove_cvref_t<decltype(row)>::Value;
        // The property is captured by reference, so the model must outlive every subscription to
        // the merged source.
        const auto& property = model.*row.property;
        changes.push_back(Source<Unit>([&property](Observer<Unit> observer) {
            // Each subscription gets its own last value, so two observers never share comparison
            // state.
            auto last = std::make_shared<std::optional<Value>>();
            return property.observe([observer, last](const Value& value) {
                // last starts empty, so the first value each subscription sees always counts as a
                // change.
                const bool same = *last && sameValue(**last, value);
                *last = value;
                if (!same)
                    observer(Unit {});
            });
        }));
    });
    // Any watched row's change arrives as one Unit on the merged source.
    return merge<Unit>(std::move(changes));
}

} // namespace tavilo
