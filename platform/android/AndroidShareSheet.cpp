/*
 * Starts Android's share chooser through JNI. AndroidShareIntent supplies the class name, action,
 * type, extras and chooser title as strings, and the code here builds the Java intent from them,
 * wraps it in a chooser and starts that from the current activity. Success means that the chooser
 * was started, not that the user shared anything.
 */
#include "platform/android/AndroidShareSheet.h"

#include <SDL.h>
#include <jni.h>

#include "platform/device/Log.h"
#include "platform/share/AndroidShareIntent.h"

namespace {

// A static String field of android.content.Intent, such as ACTION_SEND.
jstring intentConstant(JNIEnv* env, jclass intentClass, const std::string& name)
{
    // The action and extra names in the spec are names of Java fields; the intent needs the
    // strings those fields hold, so they are looked up here.
    jfieldID field = env->GetStaticFieldID(intentClass, name.c_str(), "Ljava/lang/String;");
    return field ? static_cast<jstring>(env->GetStaticObjectField(intentClass, field)) : nullptr;
}

}  // namespace

ShareResult AndroidShareSheet::share(const ShareText& content)
{
    const AndroidShareIntent spec = AndroidShareIntent::plainText(content);
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env || !activity) {
        m_log.error("share: no Android activity to share from");
        return {false, "Sharing is not available"};
    }
    std::string javaName = spec.intentClass;
    // FindClass takes slashes, so android.content.Intent becomes android/content/Intent.
    for (char& c : javaName)
        if (c == '.') c = '/';
    jclass intentClass = env->FindClass(javaName.c_str());
    if (!intentClass) {
        // A failed FindClass leaves a Java exception pending, which has to be cleared before other
        // JNI work can go on.
        env->ExceptionClear();
        // SDL returns the activity as a local reference that the caller must release, on this
        // early exit too.
        env->DeleteLocalRef(activity);
        m_log.error("share: no Intent class on this device");
        return {false, "Sharing is not available"};
    }
    jmethodID ctor = env->GetMethodID(intentClass, "<init>", "()V");
    jobject intent = env->NewObject(intentClass, ctor);
    jmethodID setAction = env->GetMethodID(intentClass, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
    env->CallObjectMethod(intent, setAction, intentConstant(env, intentClass, spec.action));
    jmethodID setType = env->GetMethodID(intentClass, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    jstring type = env->NewStringUTF(spec.type.c_str());
    env->CallObjectMethod(intent, setType, type);
    jmethodID putExtra =
        env->GetMethodID(intentClass, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    for (const auto& [name, value] : spec.extras) {
        jstring v = env->NewStringUTF(value.c_str());
        env->CallObjectMethod(intent, putExtra, intentConstant(env, intentClass, name), v);
        env->DeleteLocalRef(v);
    }
    // The signature must name CharSequence as the method declares it, although a String is passed.
    jmethodID createChooser = env->GetStaticMethodID(
        intentClass, "createChooser", "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    jstring title = env->NewStringUTF(spec.chooserTitle.c_str());
    jobject chooser = env->CallStaticObjectMethod(intentClass, createChooser, intent, title);
    // startActivity is looked up on the activity's actual class, which also finds inherited
    // methods.
    jclass activityClass = env->GetObjectClass(activity);
    jmethodID startActivity = env->GetMethodID(activityClass, "startActivity", "(Landroid/content/Intent;)V");
    env->CallVoidMethod(activity, startActivity, chooser);
    // A Java exception does not interrupt the C++ code, so it has to be asked for. The answer is
    // kept so that the references are released on success and failure alike.
    const bool failed = env->ExceptionCheck();
    if (failed) env->ExceptionClear();
    env->DeleteLocalRef(title);
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(activity);
    if (failed) {
        m_log.error("share: the share sheet could not be opened");
        return {false, "Sharing is not available"};
    }
    return {true, ""};
}
