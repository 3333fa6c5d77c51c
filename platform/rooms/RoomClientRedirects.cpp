// Following a redirect to the node that holds the room asked for (see Redirect in the header).
#include "platform/rooms/WebSocketRoomClient.h"

#include "platform/rooms/ClientConnection.h"
#include "platform/rooms/RoomClientClock.h"
#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;
using room_client::steadySeconds;

bool WebSocketRoomClient::on(const SM::Redirect& m)
{
    if (m_roomState == RoomState::Leaving) return true;  // the request was given up
    const JoinKind kind = m.request == SM::Request::JoinRoom ? JoinKind::Join
                          : m.request == SM::Request::JoinRandomRoom ? JoinKind::Random
                                                                     : JoinKind::None;
    // A search's create may be sent on to the room of a search made at the same moment on
    // another node: it goes on there as the random join it followed.
    const bool searchMoved = kind == JoinKind::Random && m_joinKind == JoinKind::Create;
    // The redirect must answer the join under way, and only one is followed at a time. Further
    // hops arrive on the redirect's own connection and go through handleRedirected.
    if (m_roomState != RoomState::Joining || kind == JoinKind::None || (kind != m_joinKind && !searchMoved) || m_redirect)
        return false;
    // Matters when a search's create was moved: Create becomes Random here, so abandonRedirect
    // finds matching kinds and reports a failure through onJoinRandomFailed.
    m_joinKind = kind;
    startRedirect(kind, m.url, m.ticket, 1);
    return true;
}

// Hops count from 1, so the hop numbered kMaxRedirects is still followed and the next one is
// refused. The target must also use TLS exactly when the current address does.
void WebSocketRoomClient::startRedirect(JoinKind kind, const std::string& url, const std::string& ticket, int hops)
{
    ServiceUrl target;
    std::string problem;
    if (!ServiceUrl::parse(url, target) || target.tls != m_url.tls)
        problem = "the room's server has an address this client does not follow";
    else if (!TextRules::isValidName(ticket))
        problem = "the room's server sent no valid ticket";
    else if (hops > kMaxRedirects)
        problem = "the room could not be found after " + std::to_string(kMaxRedirects) + " redirects";
    // Set even when there is a problem, with no connection yet, because abandonRedirect reads the
    // kind from it to choose which listener call to make.
    m_redirect = Redirect{nullptr, kind, steadySeconds(), hops, false, target};
    if (!problem.empty()) return abandonRedirect(problem);
    m_log.info("rooms: the room is on " + target.hostHeader() + "; going there");
    m_redirect->connection = ClientConnection::open(target, m_config.caFile);
    m_redirect->connection->start();
    const auto request = static_cast<std::uint32_t>(kind == JoinKind::Join ? SM::Request::JoinRoom : SM::Request::JoinRandomRoom);
    // The hello and the ticket go out together; the server handles them in order.
    m_redirect->connection->send(
        MessageCodec::encode(CM{CM::Hello{ProtocolLimits::kProtocolVersion, m_connectVersion,
                                          TextRules::cleanNickName(m_nickName), m_config.region}}));
    m_redirect->connection->send(MessageCodec::encode(CM{CM::RedeemTicket{request, ticket}}));
}

void WebSocketRoomClient::pumpRedirect()
{
    // Tested again after each message, since handling one may end the redirect.
    while (m_redirect) {
        ClientConnection& c = *m_redirect->connection;
        c.pump();
        // Waiting frames are read before the state is looked at, so an answer that came just ahead
        // of the close still counts.
        if (c.incoming().empty()) {
            if (c.state() == ClientConnection::State::Closed)
                return abandonRedirect("could not reach the room's server: " + c.endMessage());
            // The time runs from the start of this hop and the welcome does not renew it, so it
            // covers connecting, welcome and answer together. A further hop starts its own.
            if (steadySeconds() - m_redirect->startedAt > m_welcomeTimeout)
                return abandonRedirect("the room's server did not answer in time");
            return;
        }
        // Moved out of the queue first, because handling the message may hand the connection over
        // or retire it.
        const std::string frame = std::move(c.incoming().front());
        c.incoming().pop_front();
        ServerMessage message;
        MessageCodec::Failure failure;
        if (!MessageCodec::decode(frame, message, failure) || !handleRedirected(message)) return;
    }
}

// One message on the redirect's connection: the welcome, then the answer to the ticket. False
// once the redirect is over (adopted or given up).
bool WebSocketRoomClient::handleRedirected(const ServerMessage& message)
{
    Redirect& r = *m_redirect;
    if (const auto* welcome = std::get_if<SM::Welcome>(&message.body)) {
        // A second welcome is refused too, as are another protocol version and a region other than
        // the current one.
        if (r.welcomed || welcome->protocolVersion != ProtocolLimits::kProtocolVersion || welcome->region != m_region) {
            abandonRedirect("the room's server is not one of this service");
            return false;
        }
        r.welcomed = true;
        return true;
    }
    if (!r.welcomed) {
        const auto* error = std::get_if<SM::Error>(&message.body);
        abandonRedirect(error ? error->message : "the room's server did not welcome this client");
        return false;
    }
    if (const auto* again = std::get_if<SM::Redirect>(&message.body)) {
        // Copied out because dropRedirect destroys the Redirect that r refers to.
        const JoinKind kind = r.kind;
        const int hops = r.hops + 1;
        const SM::Redirect next = *again;
        dropRedirect();
        if (next.request != (kind == JoinKind::Join ? SM::Request::JoinRoom : SM::Request::JoinRandomRoom)) {
            m_redirect = Redirect{nullptr, kind, steadySeconds(), hops, false};
            abandonRedirect("the room's server answered another request");
            return false;
        }
        startRedirect(kind, next.url, next.ticket, hops);
        return false;
    }
    if (std::holds_alternative<SM::JoinedRoom>(message.body)) {
        // Adopted before the message is handled, so that the joined-room is processed with this
        // connection already in m_connection.
        adoptRedirect();
        if (!handle(message)) protocolError("the room service sent an out-of-place joined-room");
        return false;
    }
    if (const auto* failed = std::get_if<SM::RequestFailed>(&message.body)) {
        // The request failed there: this client stays where it was and hears why.
        const SM::RequestFailed answer = *failed;
        dropRedirect();
        if (!on(answer)) protocolError("the room service answered another request");
        return false;
    }
    const auto* error = std::get_if<SM::Error>(&message.body);
    abandonRedirect(error ? error->message : "the room's server sent an out-of-place message");
    return false;
}

void WebSocketRoomClient::adoptRedirect()
{
    if (m_connection) {
        m_connection->close();
        // close() only begins the closing, which needs further pumping to finish, so the old
        // connection is kept in m_retired and not destroyed here.
        m_retired.push_back(std::move(m_connection));
    }
    m_connection = std::move(m_redirect->connection);
    // The room lives there now: a rejoin after a drop goes to that node.
    m_url = m_redirect->target;
    m_redirect.reset();
    m_upgradedAt.reset();
}

void WebSocketRoomClient::abandonRedirect(const std::string& reason)
{
    const JoinKind kind = m_redirect ? m_redirect->kind : JoinKind::None;
    dropRedirect();
    m_log.error("rooms: redirect failed: " + reason);
    // If the player has since left or asked for something else, the failure concerns nobody and is
    // only logged.
    if (m_roomState != RoomState::Joining || kind != m_joinKind) return;
    // Cleared before listeners are called, so one of them can start another join at once.
    // m_connection was never touched, so the client stays on the server it had.
    m_roomState = RoomState::None;
    m_joinKind = JoinKind::None;
    emit([kind, &reason](RoomListener& l) {
        if (kind == JoinKind::Join) l.onJoinRoomFailed(ReturnCode::ConnectionFailed, reason);
        else l.onJoinRandomFailed(ReturnCode::ConnectionFailed, reason);
    });
}

void WebSocketRoomClient::dropRedirect()
{
    if (!m_redirect) return;
    // Null when startRedirect refused the target before opening a connection.
    if (m_redirect->connection) {
        m_redirect->connection->close();
        m_retired.push_back(std::move(m_redirect->connection));
    }
    m_redirect.reset();
}
