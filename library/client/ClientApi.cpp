/*
 * Creates the Client on construction and deletes it on destruction.
 */
#include "ClientApi.h"

ClientApi::ClientApi(ClientUser* ui) : client(new Client), defaultUi(ui) {}

ClientApi::~ClientApi()
{
    delete client;
}
