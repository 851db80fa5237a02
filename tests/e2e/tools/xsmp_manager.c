/* A small X session manager for the end-to-end tests: listens on a local
 * socket only, prints SESSION_MANAGER for the program under test, and then
 * does what it is told on standard input, one command a line:
 *
 *   save shutdown|checkpoint any|errors|none   SaveYourself (global and local)
 *   die                                        Die to every client
 *   cancel                                     ShutdownCancelled to every client
 *   quit                                       ends the manager
 *
 * Every request of a client is printed on standard output, one line each:
 *   listening SESSION_MANAGER=...
 *   register ID previous=ID|none
 *   interact-request normal|errors      (granted at once, one client at a time)
 *   interact-done cancel=0|1            (a cancel sends ShutdownCancelled to all,
 *                                        as a desktop's session manager does)
 *   save-done success=0|1
 *   property NAME VALUE<TAB>VALUE...    (SmProgram, SmRestartCommand, ...)
 *   close ID
 */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Kept out of the listening: the tests' manager takes no connection from the network. */
extern int _IceTransNoListen(const char* protocol);

/* Bounds both tables below and the poll set in main. A client's index in clients need not match
   its connection's index in conns; the IceConn pointer ties the two. */
#define MAX_CLIENTS 8

/* A null sms marks a free slot, so a slot is released by zeroing the whole struct. The id is the
   slot's own heap copy, and stays null until the client registers. */
struct Client {
    SmsConn sms;
    /* Lets main find the slot after an I/O error, when it knows only the IceConn. */
    IceConn ice;
    char* id;
    /* Set while an interact request is queued, cleared on the grant or when the shutdown is
       cancelled. */
    int waitingInteract;
};

static struct Client clients[MAX_CLIENTS];
/* Every accepted connection, a client's or one still setting up. */
static IceConn conns[MAX_CLIENTS];
/* Index in clients of the one client now allowed to interact, or -1. Whatever ends that client's
   turn must reset it, or GrantNext would return early from then on. */
static int interacting = -1;

static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    /* A pipe is fully buffered, so without the flush a test waiting for this line would not see
       it. */
    fflush(stdout);
}

/* With NULL this finds the first free slot, which is how NewClient uses it. */
static int IndexOf(SmsConn sms) {
    for (int i = 0; i < MAX_CLIENTS; ++i)
        if (clients[i].sms == sms) return i;
    return -1;
}

static void Drop(IceConn ice) {
    for (int i = 0; i < MAX_CLIENTS; ++i)
        if (conns[i] == ice) conns[i] = NULL;
    /* Without negotiation the close takes effect at once instead of asking the other side, which
       may already be gone. */
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

/* Does nothing while someone holds the turn. Otherwise the lowest waiting slot gets it, not the
   earliest request: if slot 3 asked before slot 1, slot 1 still goes first. */
static void GrantNext(void) {
    if (interacting >= 0) return;
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        if (clients[i].sms && clients[i].waitingInteract) {
            clients[i].waitingInteract = 0;
            interacting = i;
            SmsInteract(clients[i].sms);
            return;
        }
    }
}

static void ShutdownCancelled(void) {
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        if (!clients[i].sms) continue;
        /* Queued requests belong to the shutdown that was just called off, so they must not be
           granted later. */
        clients[i].waitingInteract = 0;
        SmsShutdownCancelled(clients[i].sms);
    }
    interacting = -1;
}

static Status RegisterClient(SmsConn sms, SmPointer data, char* previousId) {
    (void)data;
    int i = IndexOf(sms);
    /* A previous ID is taken as it comes, with no check that it was ever given out here; only a
       client without one gets a fresh ID. */
    char* id = previousId ? strdup(previousId) : SmsGenerateClientID(sms);
    say("register %s previous=%s", id, previousId ? previousId : "none");
    free(previousId);
    if (i >= 0) clients[i].id = strdup(id);
    return SmsRegisterClientReply(sms, id);
}

static void InteractRequest(SmsConn sms, SmPointer data, int dialogType) {
    (void)data;
    int i = IndexOf(sms);
    say("interact-request %s", dialogType == SmDialogError ? "errors" : "normal");
    if (i < 0) return;
    clients[i].waitingInteract = 1;
    GrantNext();
}

static void InteractDone(SmsConn sms, SmPointer data, Bool cancelShutdown) {
    (void)data;
    say("interact-done cancel=%d", cancelShutdown ? 1 : 0);
    /* The turn must be free before GrantNext runs. With slot 0 interacting and slot 2 waiting,
       cancel=0 passes the turn to slot 2, while cancel=1 drops slot 2's request and tells every
       client. */
    if (IndexOf(sms) == interacting) interacting = -1;
    if (cancelShutdown) ShutdownCancelled();
    else GrantNext();
}

static void SaveYourselfRequest(SmsConn sms, SmPointer data, int saveType, Bool shutdown, int style, Bool fast,
                                Bool global) {
    (void)data, (void)global;
    say("save-yourself-request");
    /* Only the asking client is told to save, even if it asked for a global save. */
    SmsSaveYourself(sms, saveType, shutdown, style, fast);
}

static void Phase2Request(SmsConn sms, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(sms);
}

/* Reports only: what follows a save is decided by the test, with die or cancel. */
static void SaveYourselfDone(SmsConn sms, SmPointer data, Bool success) {
    (void)sms, (void)data;
    say("save-done success=%d", success ? 1 : 0);
}

static void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    (void)data;
    int i = IndexOf(sms);
    say("close %s", i >= 0 && clients[i].id ? clients[i].id : "?");
    SmFreeReasons(count, reasons);
    if (i >= 0) {
        if (interacting == i) interacting = -1;
        /* Read before the memset wipes it; Drop needs it once the session layer has been cleaned
           up. */
        IceConn ice = clients[i].ice;
        free(clients[i].id);
        memset(&clients[i], 0, sizeof clients[i]);
        SmsCleanUp(sms);
        Drop(ice);
    }
}

static void SetProperties(SmsConn sms, SmPointer data, int count, SmProp** props) {
    (void)sms, (void)data;
    for (int p = 0; p < count; ++p) {
        SmProp* prop = props[p];
        printf("property %s ", prop->name);
        for (int v = 0; v < prop->num_vals; ++v) {
            if (v) putchar('\t');
            /* A CARD8 value is one raw byte, so it is printed as a number: byte 2 gives "2", an
               empty value "0". Other values are written by length, as they need not end in a null
               byte. */
            if (strcmp(prop->type, SmCARD8) == 0)
                printf("%d", prop->vals[v].length ? *(unsigned char*)prop->vals[v].value : 0);
            else
                fwrite(prop->vals[v].value, 1, (size_t)prop->vals[v].length, stdout);
        }
        putchar('\n');
        fflush(stdout);
        SmFreeProperty(prop);
    }
    free(props);
}

static void DeleteProperties(SmsConn sms, SmPointer data, int count, char** names) {
    (void)sms, (void)data;
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

static void GetProperties(SmsConn sms, SmPointer data) {
    (void)data;
    /* Always an empty list, since SetProperties prints the properties and frees them without
       storing any. */
    SmsReturnProperties(sms, 0, NULL);
}

static Status NewClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char** failure) {
    (void)data;
    int i = IndexOf(NULL);
    if (i < 0) {
        *failure = strdup("too many clients");
        return 0;
    }
    clients[i].sms = sms;
    clients[i].ice = SmsGetIceConnection(sms);
    /* Also leaves every manager data pointer null; the callbacks ignore it and look their slot up
       by sms. */
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = RegisterClient;
    cb->interact_request.callback = InteractRequest;
    cb->interact_done.callback = InteractDone;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_phase2_request.callback = Phase2Request;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->close_connection.callback = CloseConnection;
    cb->set_properties.callback = SetProperties;
    cb->delete_properties.callback = DeleteProperties;
    cb->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

/* Local connections only (see above): no authentication is asked for. */
static Bool AnyHost(char* host) {
    (void)host;
    return True;
}

/* A client that went away is only closed, never the end of the manager. */
static void KeepGoing(IceConn ice) { (void)ice; }

/* Any other word, a missing one included, means no interaction. */
static int StyleOf(const char* word) {
    if (strcmp(word, "any") == 0) return SmInteractStyleAny;
    if (strcmp(word, "errors") == 0) return SmInteractStyleErrors;
    return SmInteractStyleNone;
}

/* One command line; 0 when the manager should end. */
static int Command(char* line) {
    char verb[32] = "", kind[32] = "", style[32] = "";
    /* A blank line yields no word and is skipped without a "did" line. The widths leave room for
       the null byte in each 32-byte buffer. */
    if (sscanf(line, "%31s %31s %31s", verb, kind, style) < 1) return 1;
    if (strcmp(verb, "quit") == 0) return 0;
    for (int i = 0; i < MAX_CLIENTS; ++i) {
        if (!clients[i].sms) continue;
        if (strcmp(verb, "save") == 0)
            SmsSaveYourself(clients[i].sms, SmSaveBoth, strcmp(kind, "shutdown") == 0, StyleOf(style), False);
        else if (strcmp(verb, "die") == 0)
            SmsDie(clients[i].sms);
    }
    if (strcmp(verb, "cancel") == 0) ShutdownCancelled();
    /* Printed after the messages were issued, so a test can wait for it; an unknown verb is echoed
       too. */
    say("did %s", verb);
    return 1;
}

int main(void) {
    char error[256] = "";
    /* Since the handler returns, a broken connection comes back to the loop below as
       IceProcessMessagesIOError. */
    IceSetIOErrorHandler(KeepGoing);
    if (!SmsInitialize("quillet-tests", "1.0", NewClient, NULL, AnyHost, sizeof error, error)) {
        fprintf(stderr, "xsmp_manager: %s\n", error);
        return 1;
    }
    /* Has to come before IceListenForConnections, which opens the transports. */
    _IceTransNoListen("tcp");
    int count = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        fprintf(stderr, "xsmp_manager: cannot listen: %s\n", error);
        return 1;
    }
    /* NewClient's side was given AnyHost in SmsInitialize; each listener needs it as well for the
       connection setup. */
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    say("listening SESSION_MANAGER=%s", ids);
    free(ids);

    char line[256];
    size_t used = 0;
    for (;;) {
        /* Standard input, at most four listeners, then the connections; rebuilt each round because
           connections come and go. */
        struct pollfd fds[1 + 4 + MAX_CLIENTS];
        int n = 0;
        fds[n++] = (struct pollfd){.fd = 0, .events = POLLIN};
        int listenAt = n;
        for (int i = 0; i < count && i < 4; ++i)
            fds[n++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        int connsAt = n, which[MAX_CLIENTS];
        for (int i = 0; i < MAX_CLIENTS; ++i) {
            if (!conns[i]) continue;
            /* Maps a poll entry back to its slot. With one listener and slots 0 and 3 in use,
               connsAt is 2, so fds[3] leads to which[1], which is 3. */
            which[n - connsAt] = i;
            fds[n++] = (struct pollfd){.fd = IceConnectionNumber(conns[i]), .events = POLLIN};
        }
        if (poll(fds, (nfds_t)n, -1) < 0) continue;
        if (fds[0].revents) {
            ssize_t got = read(0, line + used, sizeof line - 1 - used);
            /* End of input ends the manager just as quit does. */
            if (got <= 0) break;
            used += (size_t)got;
            line[used] = '\0';
            char* end;
            int go = 1;
            /* One read may hold several commands or part of one. From "die\nsa" the loop runs die,
               moves "sa" to the front and leaves used at 2 for the next read to extend. */
            while (go && (end = strchr(line, '\n'))) {
                *end = '\0';
                go = Command(line);
                memmove(line, end + 1, strlen(end + 1) + 1);
                used = strlen(line);
            }
            if (!go) break;
            /* A full buffer without a newline is discarded; otherwise the next read would ask for
               0 bytes, return 0 and pass for end of input. */
            if (used == sizeof line - 1) used = 0;
        }
        for (int l = listenAt; l < connsAt; ++l) {
            if (!fds[l].revents) continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[l - listenAt], &status);
            if (!ice) continue;
            int slot = -1;
            for (int i = 0; i < MAX_CLIENTS && slot < 0; ++i)
                if (!conns[i]) slot = i;
            if (slot < 0) {
                IceCloseConnection(ice);
                continue;
            }
            /* Not yet a client: later IceProcessMessages calls carry the setup on, and NewClient
               fills a client slot once the session protocol starts. */
            conns[slot] = ice;
        }
        for (int c = connsAt; c < n; ++c) {
            if (!fds[c].revents) continue;
            IceConn ice = conns[which[c - connsAt]];
            if (!ice) continue;
            /* After an orderly close, CloseConnection has already cleared the slot through Drop,
               so only an I/O error is handled here. */
            if (IceProcessMessages(ice, NULL, NULL) != IceProcessMessagesIOError) continue;
            /* Same clean-up as CloseConnection, for a client that vanished without saying so. A
               connection still setting up matches no slot and is just dropped. */
            for (int i = 0; i < MAX_CLIENTS; ++i) {
                if (clients[i].ice != ice) continue;
                say("close %s", clients[i].id ? clients[i].id : "?");
                SmsCleanUp(clients[i].sms);
                free(clients[i].id);
                memset(&clients[i], 0, sizeof clients[i]);
                if (interacting == i) interacting = -1;
            }
            Drop(ice);
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
