#pragma once
#include <string>

// A throw-away self-signed certificate for 127.0.0.1 and localhost, written as PEM files into
// a fresh temporary folder that goes away with the object.
class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::string& certFile() const { return m_cert; }
    const std::string& keyFile() const { return m_key; }

private:
    std::string m_dir;
    std::string m_cert;
    std::string m_key;
};
