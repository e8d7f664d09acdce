// A page cannot open a mail connection: the browser offers HTTP only.
#include "engine/net/SmtpMail.hpp"

namespace Engine {

std::string SendMail(const SmtpSettings&, const MailMessage&) {
    return "mail cannot be sent from a browser";
}

}  // namespace Engine
