/* The floor a room server is measured against: a bare WebSocket relay on one thread with
 * epoll, no rooms, no codec. It pairs each client that creates a room with the one that joins
 * that name, answers the load generator's setup with frames made beforehand by the real codec
 * (tavo-floor-frames), and passes every state-stream update on to the partner with its
 * operation byte changed: one read and one write per message.
 *
 * Usage: tavo-floor-relay PORT FRAMES-FILE */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

/* Runs a single-threaded epoll loop in which main accepts clients, reads what each has sent into
   that client's own buffer and hands it on. The first bytes go through upgrade, which answers the
   HTTP handshake; after that frames_in cuts the buffer into WebSocket frames and passes the binary
   ones to handle. State shared between these steps sits in conns, indexed by file descriptor, and
   in the waiting table, where a room's creator stays until a join takes it out. Once two
   connections point at each other through partner, a stream write goes straight to the other side.
   The prepared frames must be loaded before the first client is served, because handle picks them
   by fixed index. */
enum { kMaxFds = 65536, kBuffer = 65536, kFrames = 5, kTable = 1 << 16 };
enum { kOpCreateRoom = 5, kOpJoinRoom = 6, kOpCreateObject = 11, kOpWriteStream = 12, kOpStreamUpdate = 116 };

struct Frame {
    unsigned char* bytes;
    size_t size;
};
static struct Frame frames[kFrames]; /* welcome, joined 1, joined 2, created 1001, created 1002 */

/* One client, allocated on accept and freed in closeConn. The first have bytes of in are input not
   yet consumed, possibly ending in part of a frame. */
struct Conn {
    int open;
    int upgraded;
    int partner; /* fd, or -1 */
    int actor;
    size_t have;
    unsigned char in[kBuffer];
};
static struct Conn* conns[kMaxFds];

/* Rooms waiting for their second player: name hash -> creator's fd. */
static struct {
    /* 0 marks a slot that was never used and ends a probe, so stored hashes must not be 0. */
    uint64_t hash;
    int fd;
} waiting[kTable];

/* FNV-1a over the name's bytes. The final | 1 keeps the result from being 0, which the table reads
   as an empty slot. */
static uint64_t hashName(const unsigned char* s, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ s[i]) * 1099511628211ull;
    return h | 1;
}

/* Open addressing with linear probing: the low 16 bits choose the slot, and a slot taken by
   another hash moves the search on by one, wrapping at the end. Parking a hash that is already
   there reuses its slot and replaces the descriptor. */
static void park(uint64_t h, int fd)
{
    size_t i = h & (kTable - 1);
    while (waiting[i].hash && waiting[i].hash != h) i = (i + 1) & (kTable - 1);
    waiting[i].hash = h;
    waiting[i].fd = fd;
}

/* Takes the waiting creator out, so a second join on the same name gets -1, as does a name nobody
   parked. The hash stays in the slot because clearing it would cut the probe chain for entries
   stored beyond it. */
static int unpark(uint64_t h)
{
    for (size_t i = h & (kTable - 1); waiting[i].hash; i = (i + 1) & (kTable - 1))
        if (waiting[i].hash == h) {
            int fd = waiting[i].fd;
            waiting[i].fd = -1; /* left as a tombstone: the table lives for one run */
            return fd;
        }
    return -1;
}

/* Sends one unmasked binary message: 0x82 is the final-fragment bit plus opcode 2. Below 126 the
   length fits in one byte; otherwise 126 is followed by two big-endian bytes, so 300 goes out as
   126, 1, 44. When the socket would block, the message is dropped without a report. */
static void sendFrame(int fd, const unsigned char* payload, size_t size)
{
    unsigned char out[kBuffer + 10];
    size_t h = 0;
    out[h++] = 0x82;
    if (size < 126) {
        out[h++] = (unsigned char)size;
    } else {
        out[h++] = 126;
        out[h++] = (unsigned char)(size >> 8);
        out[h++] = (unsigned char)size;
    }
    memcpy(out + h, payload, size);
    if (write(fd, out, h + size) < 0 && errno != EAGAIN) perror("write");
}

static void closeConn(int epoll, int fd)
{
    struct Conn* c = conns[fd];
    if (!c) return;
    epoll_ctl(epoll, EPOLL_CTL_DEL, fd, NULL);
    close(fd);
    /* Unlinks the partner first, since the kernel may give this descriptor number to a new client
       and updates would then reach a stranger. */
    if (c->partner >= 0 && conns[c->partner]) conns[c->partner]->partner = -1;
    free(c);
    conns[fd] = NULL;
}

/* Returns 0 while the blank line ending the request has not arrived, 1 once the reply is written
   and -1 on failure. The reply proves the handshake was understood: the client's key joined to the
   protocol's fixed GUID, hashed with SHA-1 and base64-encoded. */
static int upgrade(int fd, struct Conn* c)
{
    c->in[c->have < kBuffer ? c->have : kBuffer - 1] = 0;
    char* end = strstr((char*)c->in, "\r\n\r\n");
    if (!end) return 0;
    char* key = strstr((char*)c->in, "Sec-WebSocket-Key: ");
    if (!key) return -1;
    /* 19 is the length of the header name with its colon and space. */
    key += 19;
    char* keyEnd = strstr(key, "\r\n");
    char joined[128];
    int n = snprintf(joined, sizeof joined, "%.*s258EAFA5-E914-47DA-95CA-C5AB0DC85B11", (int)(keyEnd - key), key);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1((unsigned char*)joined, (size_t)n, digest);
    unsigned char accept[64];
    EVP_EncodeBlock(accept, digest, SHA_DIGEST_LENGTH);
    char response[256];
    int r = snprintf(response, sizeof response,
                     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: %s\r\n\r\n",
                     accept);
    if (write(fd, response, (size_t)r) < 0) return -1;
    /* Bytes after the blank line may already be the client's first frame, so they are moved to the
       front instead of being discarded. */
    size_t used = (size_t)(end + 4 - (char*)c->in);
    memmove(c->in, c->in + used, c->have - used);
    c->have -= used;
    c->upgraded = 1;
    return 1;
}

/* The name in [array, op, name, ...]: a msgpack fixstr or str8 at offset 2. */
static uint64_t nameOf(const unsigned char* m, size_t n)
{
    if (n < 3) return 0;
    /* A fixstr carries its length in the low five bits: 0xa5 means five bytes starting at offset
       3. */
    if ((m[2] & 0xe0) == 0xa0) {
        size_t len = m[2] & 0x1f;
        return 3 + len <= n ? hashName(m + 3, len) : 0;
    }
    if (m[2] == 0xd9 && n >= 4 && 4 + (size_t)m[3] <= n) return hashName(m + 4, m[3]);
    return 0;
}

static void handle(int fd, struct Conn* c, unsigned char* m, size_t n)
{
    if (n < 2) return;
    const unsigned char op = m[1];
    if (op == kOpWriteStream) {
        /* Both codes are below 128 and so take one byte in msgpack, which lets the message be
           changed in place without re-encoding. */
        m[1] = kOpStreamUpdate;
        if (c->partner >= 0) sendFrame(c->partner, m, n);
    } else if (op == 1) { /* hello */
        sendFrame(fd, frames[0].bytes, frames[0].size);
    } else if (op == kOpCreateRoom) {
        c->actor = 1;
        park(nameOf(m, n), fd);
        sendFrame(fd, frames[1].bytes, frames[1].size);
    } else if (op == kOpJoinRoom) {
        int creator = unpark(nameOf(m, n));
        if (creator >= 0 && conns[creator]) {
            c->partner = creator;
            conns[creator]->partner = fd;
        }
        c->actor = 2;
        sendFrame(fd, frames[2].bytes, frames[2].size);
    } else if (op == kOpCreateObject) {
        /* The creator's object is made before the second player comes: it hears of its own
         * now, the second player hears of both, the creator of the second's. */
        if (c->actor == 1) {
            sendFrame(fd, frames[3].bytes, frames[3].size);
        } else {
            sendFrame(fd, frames[3].bytes, frames[3].size);
            sendFrame(fd, frames[4].bytes, frames[4].size);
            if (c->partner >= 0) sendFrame(c->partner, frames[4].bytes, frames[4].size);
        }
    }
}

/* Every whole frame in the buffer; a client's frames are masked. */
static int frames_in(int fd, struct Conn* c)
{
    size_t at = 0;
    /* Six bytes are the least a masked frame can take: two of header and four of mask. */
    while (c->have - at >= 6) {
        unsigned char* f = c->in + at;
        const int opcode = f[0] & 0x0f;
        size_t len = f[1] & 0x7f, h = 2;
        if (len == 126) {
            if (c->have - at < 8) break;
            len = ((size_t)f[2] << 8) | f[3];
            h = 4;
        } else if (len == 127) {
            return -1;
        }
        /* Waits for the whole frame before unmasking. XOR applied again to a half-received payload
           on the next read would scramble it. A 5-byte payload needs 2 + 4 + 5 = 11 bytes. */
        if (c->have - at < h + 4 + len) break;
        const unsigned char* mask = f + h;
        unsigned char* payload = f + h + 4;
        for (size_t i = 0; i < len; ++i) payload[i] ^= mask[i & 3];
        if (opcode == 8) return -1;
        if (opcode == 2) handle(fd, c, payload, len);
        at += h + 4 + len;
    }
    /* Keeps the unfinished tail at the start of the buffer, where the next read appends to it. */
    memmove(c->in, c->in + at, c->have - at);
    c->have -= at;
    return 0;
}

static int loadFrames(const char* path)
{
    FILE* in = fopen(path, "rb");
    if (!in) return -1;
    for (int i = 0; i < kFrames; ++i) {
        unsigned char size[4];
        if (fread(size, 1, 4, in) != 4) return -1;
        /* Big-endian, matching the length prefix the frame writer puts before each message. */
        frames[i].size = ((size_t)size[0] << 24) | ((size_t)size[1] << 16) | ((size_t)size[2] << 8) | size[3];
        frames[i].bytes = malloc(frames[i].size);
        if (!frames[i].bytes || fread(frames[i].bytes, 1, frames[i].size, in) != frames[i].size) return -1;
    }
    fclose(in);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3 || loadFrames(argv[2]) != 0) {
        fprintf(stderr, "usage: tavo-floor-relay PORT FRAMES-FILE (made by tavo-floor-frames)\n");
        return 2;
    }
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)atoi(argv[1]));
    /* Listens on loopback only, so the load generator has to run on the same machine. */
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 4096) != 0) {
        perror("listen");
        return 1;
    }
    int epoll = epoll_create1(0);
    struct epoll_event event = {.events = EPOLLIN, .data.fd = listener};
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    struct epoll_event events[256];
    for (;;) {
        int ready = epoll_wait(epoll, events, 256, -1);
        for (int e = 0; e < ready; ++e) {
            int fd = events[e].data.fd;
            if (fd == listener) {
                int client;
                /* One readiness event can stand for several pending connections, so it accepts
                   until the non-blocking call fails. */
                while ((client = accept4(listener, NULL, NULL, SOCK_NONBLOCK)) >= 0) {
                    if (client >= kMaxFds) {
                        close(client);
                        continue;
                    }
                    /* Turns off Nagle's algorithm, which could hold small messages back and add to
                       the measured delay. */
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    struct Conn* c = calloc(1, sizeof *c);
                    /* calloc leaves 0 here, which is a valid descriptor, so "no partner" has to be
                       set explicitly. */
                    c->partner = -1;
                    conns[client] = c;
                    struct epoll_event ce = {.events = EPOLLIN, .data.fd = client};
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client, &ce);
                }
                continue;
            }
            struct Conn* c = conns[fd];
            if (!c) continue;
            ssize_t n = read(fd, c->in + c->have, kBuffer - c->have);
            if (n <= 0) {
                /* EAGAIN only means nothing to read yet; a read of 0 is the peer's end of stream
                   and closes the connection. */
                if (n < 0 && errno == EAGAIN) continue;
                closeConn(epoll, fd);
                continue;
            }
            c->have += (size_t)n;
            if (!c->upgraded) {
                int u = upgrade(fd, c);
                if (u < 0) closeConn(epoll, fd);
                /* After a completed upgrade control falls through to frames_in, because frames
                   that came with the request are already in the buffer and might raise no further
                   event. */
                if (u <= 0) continue;
            }
            /* A buffer still full here holds one frame too large to ever complete. Closing also
               keeps the next read from asking for 0 bytes. */
            if (frames_in(fd, c) != 0 || c->have == kBuffer) closeConn(epoll, fd);
        }
    }
}
