/*
 * Creates map programs' automation objects and drives them through windispatch. create wraps the
 * raw pointer in a DispatchMapObject, whose methods convert Qt names and AutomationValue arguments
 * before passing them on. The constructor starts COM and the destructor finishes it, so objects
 * handed out by create must be gone before this one is.
 */
#include "platform/SystemMapAutomation.h"

#include "platform/WinDispatch.h"

namespace {

// Copies the alternative the variant holds and sets the matching type tag, so widths are kept: a
// qint16 of 5 becomes Int16, not Int32.
windispatch::Value dispatchValue(const AutomationValue& value) {
    windispatch::Value v;
    if (const bool* b = std::get_if<bool>(&value)) {
        v.type = windispatch::Value::Type::Bool;
        v.boolean = *b;
    } else if (const qint16* i = std::get_if<qint16>(&value)) {
        v.type = windispatch::Value::Type::Int16;
        v.int16 = *i;
    } else if (const qint32* l = std::get_if<qint32>(&value)) {
        v.type = windispatch::Value::Type::Int32;
        v.int32 = *l;
    } else {
        v.type = windispatch::Value::Type::Text;
        // std::get throws if the value is not text, so a type added to AutomationValue needs its
        // own branch above.
        v.text = std::get<QString>(value).toStdWString();
    }
    return v;
}

// A map program's automation object, reached through its dispatch interface.
class DispatchMapObject final : public MapObject {
public:
    // Takes over the reference to the object; the destructor releases it, and copying is deleted
    // so that this happens once.
    explicit DispatchMapObject(void* object) : object_(object) {}
    ~DispatchMapObject() override { windispatch::release(object_); }
    DispatchMapObject(const DispatchMapObject&) = delete;
    DispatchMapObject& operator=(const DispatchMapObject&) = delete;

    bool setProperty(const QString& name, const AutomationValue& value) override {
        return windispatch::setProperty(object_, name.toStdWString(), dispatchValue(value));
    }
    bool call(const QString& method, const std::vector<AutomationValue>& arguments) override {
        std::vector<windispatch::Value> values;
        for (const AutomationValue& a : arguments)
            values.push_back(dispatchValue(a));
        return windispatch::call(object_, method.toStdWString(), values);
    }
    std::optional<AutomationValue> property(const QString& name) override {
        windispatch::Value v;
        if (!windispatch::getProperty(object_, name.toStdWString(), v))
            return std::nullopt;
        // The answer comes back as a qint32 for whichever property was asked, so callers should
        // read that alternative.
        return AutomationValue(static_cast<qint32>(v.int32));
    }

private:
    void* object_;
};

} // namespace

SystemMapAutomation::SystemMapAutomation() : comStarted_(windispatch::start()) {
}

SystemMapAutomation::~SystemMapAutomation() {
    // finish() runs only if start() returned true, which keeps the two paired.
    if (comStarted_)
        windispatch::finish();
}

std::unique_ptr<MapObject> SystemMapAutomation::create(const QString& classId) {
    void* object = windispatch::create(classId.toStdWString());
    if (!object)
        return nullptr;
    return std::make_unique<DispatchMapObject>(object);
}

void SystemMapAutomation::postClose(qint64 windowHandle) {
    windispatch::postClose(windowHandle);
}
